# Program text and expressions: loading and indexing a large program, line lookups, expression reading.
if(benchmark_FOUND)
  add_executable(interpreter_bench ${CMAKE_CURRENT_LIST_DIR}/interpreter/TextBench.cpp)
  target_link_libraries(interpreter_bench PRIVATE interpreter benchmark::benchmark_main)
endif()
