dz_test(realmachine_jog_test LABELS realmachine
  SOURCES RealMachineJogTest.cpp
  LIBS dz_realmachine_test_support app)
