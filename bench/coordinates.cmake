# Coordinate conversions: ns per work-to-machine and machine-to-work conversion.
if(benchmark_FOUND)
  add_executable(coordinates_bench ${CMAKE_CURRENT_LIST_DIR}/coordinates/TransformationBench.cpp)
  target_link_libraries(coordinates_bench PRIVATE coordinates benchmark::benchmark_main)
endif()
