dz_test(realmachine_outputs_test LABELS realmachine
  SOURCES RealMachineOutputsTest.cpp RealMachineInputsTest.cpp
  LIBS dz_realmachine_test_support app)
dz_test(realmachine_engraver_test LABELS realmachine
  SOURCES RealMachineEngraverTest.cpp EngraverSpindleTest.cpp
  LIBS dz_realmachine_test_support app)
