# Abort on the progress window of File > Import Drawing (tool-path view: OpenGL).
dz_gui_test(mainwindow_import_abort_gui_test LABELS mainwindow gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImportAbortTest.cpp
  LIBS mainwindow_gui)
