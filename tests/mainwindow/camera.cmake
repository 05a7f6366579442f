# The camera toggle and its display on the fake capture backend.
dz_gui_test(mainwindow_camera_gui_test LABELS mainwindow gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameCameraDisplayTest.cpp
  LIBS mainwindow_gui camera_fake v4l2_fake)
