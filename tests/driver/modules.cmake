# Module kinds, identity, name cache and the driver facade.
dz_test(driver_modules_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModuleKindsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModuleIdentityTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NameCacheTest.cpp
  LIBS driver parameters)

dz_test(driver_facade_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverFacadeTest.cpp
  LIBS driver parameters)

# linkctl against the module emulator; needs root for the network namespaces.
# Both labels are set after discovery: a label list does not survive the
# discovery's PROPERTIES.
if(TARGET dz_module_emulator AND NOT TARGET driver_linkctl_net_test)
  add_executable(driver_linkctl_net_test ${CMAKE_CURRENT_LIST_DIR}/LinkctlNetTest.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/NetNamespace.cpp)
  target_link_libraries(driver_linkctl_net_test PRIVATE GTest::gtest_main Threads::Threads)
  target_include_directories(driver_linkctl_net_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  add_dependencies(driver_linkctl_net_test dz_module_emulator linkctl)
  target_compile_definitions(driver_linkctl_net_test PRIVATE
    DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>" DZ_LINKCTL="$<TARGET_FILE:linkctl>")
  gtest_discover_tests(driver_linkctl_net_test
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/driver_linkctl_net_labels.cmake
    "if(DEFINED driver_linkctl_net_test_TESTS)\n  set_tests_properties(\${driver_linkctl_net_test_TESTS} PROPERTIES LABELS \"driver;net\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/driver_linkctl_net_labels.cmake)
endif()
