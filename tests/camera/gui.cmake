# The camera windows on the fake capture backend, run under xvfb-run.
dz_gui_test(camera_gui_test LABELS camera gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CamDisplayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CamViewTest.cpp
  LIBS camera_gui camera camera_fake widgets_gui)
