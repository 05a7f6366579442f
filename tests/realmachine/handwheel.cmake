dz_test(realmachine_handwheel_test LABELS realmachine
  SOURCES HandwheelJogTest.cpp
  LIBS realmachine)
