# The ranges of the configuration's numbers, headless.
dz_test(config_limits_test LABELS config
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigLimitsTest.cpp
  LIBS config)
