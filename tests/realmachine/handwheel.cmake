dz_test(realmachine_handwheel_test LABELS realmachine
  SOURCES HandwheelJogTest.cpp
  LIBS realmachine)
dz_test(realmachine_machine_handwheel_test LABELS realmachine
  SOURCES RealMachineHandwheelTest.cpp
  LIBS dz_realmachine_test_support app)
