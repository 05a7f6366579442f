# Module kinds, identity, name cache and the driver facade.
dz_test(driver_modules_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModuleKindsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModuleIdentityTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NameCacheTest.cpp
  LIBS driver parameters)

dz_test(driver_facade_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverFacadeTest.cpp
  LIBS driver)
