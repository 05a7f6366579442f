# Real-machine back-end: planning, interpolation and streaming into a module that takes everything at once.
if(benchmark_FOUND)
  add_executable(realmachine_bench ${CMAKE_CURRENT_LIST_DIR}/realmachine/RealMachineBench.cpp)
  target_link_libraries(realmachine_bench PRIVATE realmachine benchmark::benchmark_main)
endif()
