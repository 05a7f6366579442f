dz_test(realmachine_mist_test LABELS realmachine
  SOURCES MistNozzlesTest.cpp
  LIBS realmachine)
