# Link throughput against the module emulator; needs root (network namespaces)
# and the emulator from the test tree. Run: bench_driver_link
if(TARGET dz_module_emulator)
  add_executable(bench_driver_link
    ${CMAKE_CURRENT_LIST_DIR}/driver/LinkBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp)
  target_include_directories(bench_driver_link PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver)
  target_link_libraries(bench_driver_link PRIVATE driver Threads::Threads)
  add_dependencies(bench_driver_link dz_module_emulator)
  target_compile_definitions(bench_driver_link PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
endif()
