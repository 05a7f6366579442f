dz_test(realmachine_outputs_test LABELS realmachine
  SOURCES RealMachineOutputsTest.cpp
  LIBS dz_realmachine_test_support app)
