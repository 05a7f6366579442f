# Parameter files: loading and saving a large tool table.
if(benchmark_FOUND)
  add_executable(parameters_bench ${CMAKE_CURRENT_LIST_DIR}/parameters/ParaFileBench.cpp)
  target_link_libraries(parameters_bench PRIVATE parameters benchmark::benchmark_main)
endif()
# Settings archives of 16 MiB in several shapes: peak memory over file size and time of File > Import Settings.
add_executable(parameters_archive_memory_bench ${CMAKE_CURRENT_LIST_DIR}/parameters/ArchiveMemoryBench.cpp)
target_link_libraries(parameters_archive_memory_bench PRIVATE parameters)
