# The Gerber dispenser and hot-wire dialogs, run under xvfb-run; screenshots
# in build/screenshots.
dz_gui_test(import_gerber_gui_test LABELS gui import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GerberDialogsGuiTest.cpp
  LIBS import_gui import widgets_gui)
