# The main window, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(mainwindow_gui_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp
  LIBS mainwindow_gui)
# With the tool-path view (OpenGL) and the simulation on a fake clock.
dz_gui_test(mainwindow_run_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameRunTest.cpp
  LIBS mainwindow_gui)
