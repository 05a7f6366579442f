dz_test(realmachine_machine_test LABELS realmachine
  SOURCES RealMachineTest.cpp
  LIBS dz_realmachine_test_support app)
dz_test(realmachine_parser_test LABELS realmachine
  SOURCES RealMachineParserTest.cpp
  LIBS dz_realmachine_test_support app)
dz_test(realmachine_machine_safety_test LABELS realmachine
  SOURCES RealMachineSafetyTest.cpp
  LIBS dz_realmachine_test_support app)
dz_test(realmachine_probe_test LABELS realmachine
  SOURCES RealMachineProbeTest.cpp
  LIBS dz_realmachine_test_support app)
dz_test(realmachine_homing_test LABELS realmachine
  SOURCES RealMachineHomingTest.cpp
  LIBS dz_realmachine_test_support app)
dz_test(realmachine_knife_test LABELS realmachine
  SOURCES RealMachineKnifeTest.cpp
  LIBS dz_realmachine_test_support app)
