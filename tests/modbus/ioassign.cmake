# The I/O assignment dialog, run under xvfb-run.
dz_gui_test(modbus_ioassign_gui_test LABELS modbus io
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IoAssignDialogTest.cpp
  LIBS modbus_gui widgets_gui)
