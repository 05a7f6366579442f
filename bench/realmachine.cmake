# Real-machine back-end: planning, interpolation and streaming into a module that takes everything at once.
if(benchmark_FOUND)
  add_executable(realmachine_bench ${CMAKE_CURRENT_LIST_DIR}/realmachine/RealMachineBench.cpp)
  target_link_libraries(realmachine_bench PRIVATE realmachine benchmark::benchmark_main)
endif()

# The I/O poll of the real machine against the module emulator with a full
# signal table and user logic; needs root (network namespaces) and the
# emulator from the test tree. Run: bench_realmachine_poll
if(TARGET dz_module_emulator)
  add_executable(bench_realmachine_poll
    ${CMAKE_CURRENT_LIST_DIR}/realmachine/PollBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp)
  target_include_directories(bench_realmachine_poll PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver
    ${PROJECT_SOURCE_DIR}/tests/realmachine)
  target_link_libraries(bench_realmachine_poll PRIVATE realmachine Threads::Threads)
  # The bench counts allocations through its own operator new over malloc;
  # GCC takes the matching free for a mismatch once the two are inlined.
  target_compile_options(bench_realmachine_poll PRIVATE -Wno-mismatched-new-delete)
  add_dependencies(bench_realmachine_poll dz_module_emulator)
  target_compile_definitions(bench_realmachine_poll PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
endif()

# Stop latency and a long lossy run of the real machine on the module
# emulator; needs root (network namespaces). Not a test: it only prints.
# Run: bench_realmachine_emulator
if(TARGET dz_module_emulator AND TARGET GTest::gtest_main)
  add_executable(bench_realmachine_emulator
    ${CMAKE_CURRENT_LIST_DIR}/realmachine/EmulatorRunBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp)
  target_include_directories(bench_realmachine_emulator PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver
    ${PROJECT_SOURCE_DIR}/tests/realmachine ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_realmachine_emulator PRIVATE dz_realmachine_test_support app GTest::gtest_main
    Threads::Threads)
  add_dependencies(bench_realmachine_emulator dz_module_emulator)
  target_compile_definitions(bench_realmachine_emulator PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
endif()

# Host Stop and emergency-stop latencies on the module emulator through the
# fault relay, at 0 % and 10 % loss; needs root (network namespaces). Not a
# test: it only prints. Run: bench_realmachine_stop
if(TARGET dz_module_emulator AND TARGET GTest::gtest_main)
  add_executable(bench_realmachine_stop
    ${CMAKE_CURRENT_LIST_DIR}/realmachine/StopLatencyBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp)
  target_include_directories(bench_realmachine_stop PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver
    ${PROJECT_SOURCE_DIR}/tests/realmachine ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_realmachine_stop PRIVATE dz_realmachine_test_support app GTest::gtest_main
    Threads::Threads)
  add_dependencies(bench_realmachine_stop dz_module_emulator)
  target_compile_definitions(bench_realmachine_stop PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>")
endif()
