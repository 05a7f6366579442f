dz_test(realmachine_safety_test LABELS realmachine
  SOURCES SafetyCircuitTestTest.cpp SafetyPlcTest.cpp
  LIBS realmachine)
