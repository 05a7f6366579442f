dz_test(realmachine_compensation_test LABELS realmachine
  SOURCES AxisCompensationTest.cpp
  LIBS realmachine app)
