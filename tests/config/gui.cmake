# The configuration dialog on screen; run under xvfb-run, screenshots in
# build/screenshots.
dz_gui_test(config_gui_test LABELS config
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigDialogTest.cpp
  LIBS config_gui io_gui widgets_gui foundation_gui)
