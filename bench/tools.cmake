# Tool lists: sorting the rows and writing the CSV of a large tool table.
if(benchmark_FOUND)
  add_executable(tools_bench ${CMAKE_CURRENT_LIST_DIR}/tools/ToolListBench.cpp)
  target_link_libraries(tools_bench PRIVATE tools benchmark::benchmark_main)
endif()
