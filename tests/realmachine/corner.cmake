dz_test(realmachine_corner_test LABELS realmachine
  SOURCES CornerVelocityTest.cpp
  LIBS realmachine app)
