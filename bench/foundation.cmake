# Foundation runtime: worker Execute round trip, alarm clock lateness and the
# timer thread's CPU share. Run: foundation_runtime_bench
add_executable(foundation_runtime_bench ${CMAKE_CURRENT_LIST_DIR}/foundation/RuntimeBench.cpp)
target_link_libraries(foundation_runtime_bench PRIVATE foundation Threads::Threads)
