# One exchange poll with 1000 scheduled registers (and the heap allocations
# it makes in steady state). Run: modbus_bench
add_executable(modbus_bench ${CMAKE_CURRENT_LIST_DIR}/modbus/ModbusBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpreter/AllocationCounter.cpp)
target_include_directories(modbus_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(modbus_bench PRIVATE modbus)
