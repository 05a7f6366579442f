# Needs root: the firmware transfer against the module emulator's update mode.
find_package(ZLIB REQUIRED)
dz_test(realmachine_firmware_net_test LABELS driver net
  SOURCES FirmwareNetTest.cpp ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp
  LIBS realmachine ZLIB::ZLIB)
target_include_directories(realmachine_firmware_net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
add_dependencies(realmachine_firmware_net_test dz_module_emulator)
target_compile_definitions(realmachine_firmware_net_test PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
