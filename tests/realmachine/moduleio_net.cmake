# Needs root: makes its own network namespaces and runs the module emulator there.
dz_test(realmachine_moduleio_net_test LABELS realmachine net
  SOURCES ModuleIoNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp
  LIBS realmachine)
target_include_directories(realmachine_moduleio_net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
add_dependencies(realmachine_moduleio_net_test dz_module_emulator)
target_compile_definitions(realmachine_moduleio_net_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
