# Needs root and a display: the set-up dialogs against the module emulator.
if(DZ_GUI)
  find_package(ZLIB REQUIRED)
  dz_gui_test(realmachine_setup_net_gui_test LABELS realmachine net
    SOURCES SetupNetGuiTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp
    LIBS realmachine_gui widgets_gui ZLIB::ZLIB)
  target_include_directories(realmachine_setup_net_gui_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
  add_dependencies(realmachine_setup_net_gui_test dz_module_emulator)
  # The namespace helper's process class shares its name with the widgets' one.
  target_compile_definitions(realmachine_setup_net_gui_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>"
    ChildProcess=EmulatorChildProcess)
endif()
