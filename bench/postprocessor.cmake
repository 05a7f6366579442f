# Post processor: intake, chaining, optimisation and writing of large drawings; prints one table (bench/run.sh).
add_executable(postprocessor_bench ${CMAKE_CURRENT_LIST_DIR}/postprocessor/PostProcessorBench.cpp)
target_link_libraries(postprocessor_bench PRIVATE postprocessor)
