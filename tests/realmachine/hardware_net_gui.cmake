# Needs root and a display: the set-up dialogs against the module emulator.
if(DZ_GUI)
  find_package(ZLIB REQUIRED)
  dz_gui_test(realmachine_setup_net_gui_test LABELS realmachine net
    SOURCES SetupNetGuiTest.cpp
    LIBS realmachine_gui widgets_gui ZLIB::ZLIB)
  dz_use_module_emulator(realmachine_setup_net_gui_test)
endif()
