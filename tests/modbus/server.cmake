# The Modbus RTU server the network tests reach through the module emulator.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus)
add_executable(dz_modbus_server ${CMAKE_CURRENT_LIST_DIR}/server/ModbusTestServer.cpp)
target_link_libraries(dz_modbus_server PRIVATE PkgConfig::LIBMODBUS util)
