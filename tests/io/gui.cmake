# The PWM and I/O-extension test dialogs, run under xvfb-run.
dz_gui_test(io_gui_test LABELS io
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IoDialogsTest.cpp
  LIBS io_gui widgets_gui)
