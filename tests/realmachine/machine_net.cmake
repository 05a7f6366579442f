# Needs root: makes its own network namespaces and runs the module emulator there.
dz_test(realmachine_machine_net_test LABELS realmachine net
  SOURCES RealMachineNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp
  LIBS dz_realmachine_test_support app)
target_include_directories(realmachine_machine_net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
add_dependencies(realmachine_machine_net_test dz_module_emulator)
target_compile_definitions(realmachine_machine_net_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
