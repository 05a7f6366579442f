dz_test(realmachine_override_test LABELS realmachine
  SOURCES OverrideControlTest.cpp
  LIBS dz_realmachine_test_support)
