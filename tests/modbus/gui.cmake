# The Modbus dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(modbus_gui_test LABELS modbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModbusDialogsTest.cpp
  LIBS modbus_gui widgets_gui)
