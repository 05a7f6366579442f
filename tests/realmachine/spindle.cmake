dz_test(realmachine_spindle_test LABELS realmachine
  SOURCES SpindlePwmTest.cpp
  LIBS realmachine)
