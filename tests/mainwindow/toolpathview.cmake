# The main window keeping its tool-path view in step with the machine (OpenGL).
dz_gui_test(mainwindow_toolpath_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameToolPathTest.cpp
  LIBS mainwindow_gui)
