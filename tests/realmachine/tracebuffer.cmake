dz_test(realmachine_tracebuffer_test LABELS realmachine
  SOURCES TraceBufferTest.cpp
  LIBS realmachine)
