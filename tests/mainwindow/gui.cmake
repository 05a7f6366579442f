# The main window, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(mainwindow_gui_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainFrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MainFrameRunTest.cpp
  LIBS mainwindow_gui)
