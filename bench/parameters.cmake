# Parameter files: loading and saving a large tool table.
if(benchmark_FOUND)
  add_executable(parameters_bench ${CMAKE_CURRENT_LIST_DIR}/parameters/ParaFileBench.cpp)
  target_link_libraries(parameters_bench PRIVATE parameters benchmark::benchmark_main)
endif()
