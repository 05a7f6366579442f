dz_test(realmachine_moduleio_test LABELS realmachine
  SOURCES ModuleIoTest.cpp
  LIBS realmachine)
