# The E-stop test's step counter and the override password.
dz_test(realmachine_estop_test LABELS realmachine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EstopStepCounterTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SafetyOverrideTest.cpp
  LIBS realmachine)
