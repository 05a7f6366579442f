dz_test(realmachine_module_test LABELS realmachine
  SOURCES FakeMotionModuleTest.cpp
  LIBS dz_realmachine_test_support)
