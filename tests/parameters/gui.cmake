# The parameter dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(parameters_gui_test LABELS parameters gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ParaFileDialogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TreeFileDialogTest.cpp
  LIBS parameters_gui parameters widgets_gui)
