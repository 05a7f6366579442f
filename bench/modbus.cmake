# One exchange poll with 1000 scheduled registers (and the heap allocations
# it makes in steady state). Run: modbus_bench
add_executable(modbus_bench ${CMAKE_CURRENT_LIST_DIR}/modbus/ModbusBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpreter/AllocationCounter.cpp)
target_include_directories(modbus_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(modbus_bench PRIVATE modbus)

# The read period of 30 registers on the line, through the module emulator
# and the Modbus test server; needs root (network namespaces). Run:
# bench_modbus_line
if(TARGET dz_module_emulator AND TARGET dz_modbus_server)
  add_executable(bench_modbus_line
    ${CMAKE_CURRENT_LIST_DIR}/modbus/ModbusLineBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp)
  target_include_directories(bench_modbus_line PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver
    ${PROJECT_SOURCE_DIR}/tests/realmachine ${CMAKE_CURRENT_LIST_DIR}/realmachine)
  target_link_libraries(bench_modbus_line PRIVATE realmachine Threads::Threads)
  add_dependencies(bench_modbus_line dz_module_emulator dz_modbus_server)
  target_compile_definitions(bench_modbus_line PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>"
    DZ_MODBUS_SERVER="$<TARGET_FILE:dz_modbus_server>")
endif()
