# Module kinds, identity, name cache and the driver facade.
dz_test(driver_modules_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModuleKindsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModuleIdentityTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NameCacheTest.cpp
  LIBS driver parameters)

dz_test(driver_facade_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverFacadeTest.cpp
  LIBS driver parameters)

# linkctl's checks of its command words; no network needed.
if(NOT TARGET driver_linkctl_test)
  dz_test(driver_linkctl_test LABELS driver
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkctlUsageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NetNamespace.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultRelay.cpp)
  add_dependencies(driver_linkctl_test linkctl)
  target_compile_definitions(driver_linkctl_test PRIVATE DZ_LINKCTL="$<TARGET_FILE:linkctl>")
endif()

# linkctl against the module emulator; needs root for the network namespaces.
if(TARGET dz_module_emulator AND NOT TARGET driver_linkctl_net_test)
  dz_test(driver_linkctl_net_test LABELS driver net
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkctlNetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NetNamespace.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultRelay.cpp)
  add_dependencies(driver_linkctl_net_test dz_module_emulator linkctl)
  target_compile_definitions(driver_linkctl_net_test PRIVATE
    DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>" DZ_LINKCTL="$<TARGET_FILE:linkctl>")
endif()
