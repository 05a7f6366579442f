# The hardware set-up dialog on a fake module network, run under xvfb-run.
dz_gui_test(realmachine_hardware_gui_test LABELS realmachine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HardwareDialogTest.cpp
  LIBS realmachine_gui widgets_gui)
