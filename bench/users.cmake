# The rights check over a large rights table (with its allocations) and one
# password verification. Run: users_bench
add_executable(users_bench ${CMAKE_CURRENT_LIST_DIR}/users/UsersBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpreter/AllocationCounter.cpp)
target_include_directories(users_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(users_bench PRIVATE users)
