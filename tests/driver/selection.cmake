# The module list rules of the hardware set-up.
dz_test(driver_selection_test LABELS driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HardwareSelectionTest.cpp
  LIBS driver)
