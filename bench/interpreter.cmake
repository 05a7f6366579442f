# Program text and expressions: loading and indexing a large program, line lookups, expression reading.
if(benchmark_FOUND)
  add_executable(interpreter_bench ${CMAKE_CURRENT_LIST_DIR}/interpreter/TextBench.cpp)
  target_link_libraries(interpreter_bench PRIVATE interpreter benchmark::benchmark_main)
endif()

# The whole interpreter path on large generated programs; prints one table (bench/run.sh).
# Goal: load plus interpret of the 1 M-line surfacing program at most 0.1 s of processor time.
add_executable(interpreter_pipeline_bench
  ${CMAKE_CURRENT_LIST_DIR}/interpreter/PipelineBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpreter/ProgramGenerators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpreter/AllocationCounter.cpp)
target_link_libraries(interpreter_pipeline_bench PRIVATE interpreter)
