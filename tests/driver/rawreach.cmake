# The raw-network helper's socket in the hands of an ordinary user of its
# group; needs root for the namespaces and the helper's capability.
if(NOT TARGET driver_raw_reach_net_test)
  add_executable(dz_raw_reach ${CMAKE_CURRENT_LIST_DIR}/RawReach.cpp)
  target_link_libraries(dz_raw_reach PRIVATE platform)
  dz_test(driver_raw_reach_net_test LABELS driver net
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RawReachNetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NetNamespace.cpp
    LIBS platform)
  add_dependencies(driver_raw_reach_net_test dz_raw_reach dodizor2-netraw)
  target_compile_definitions(driver_raw_reach_net_test PRIVATE
    DZ_RAW_REACH="$<TARGET_FILE:dz_raw_reach>" DZ_NETRAW_HELPER="$<TARGET_FILE:dodizor2-netraw>")
endif()
