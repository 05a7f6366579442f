# The hand-set test dialogs and the GUI-thread event queue, run under xvfb-run.
dz_gui_test(handwheel_gui_test LABELS handwheel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HandsetTestDialogsTest.cpp
  LIBS handwheel_gui)
