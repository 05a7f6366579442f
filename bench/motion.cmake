# Motion: simulated run time against virtual time, vector filter steps.
if(benchmark_FOUND)
  add_executable(motion_bench ${CMAKE_CURRENT_LIST_DIR}/motion/SimulationBench.cpp)
  target_link_libraries(motion_bench PRIVATE motion benchmark::benchmark_main)
endif()
