# Needs root: makes its own network namespaces, runs the module emulator there
# and a Modbus server on a pseudo-terminal the emulator drives.
dz_test(realmachine_modbus_net_test LABELS modbus net
  SOURCES ModbusNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp
  LIBS dz_realmachine_test_support app)
target_include_directories(realmachine_modbus_net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
add_dependencies(realmachine_modbus_net_test dz_module_emulator dz_modbus_server)
target_compile_definitions(realmachine_modbus_net_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>"
  DZ_MODBUS_SERVER="$<TARGET_FILE:dz_modbus_server>")
