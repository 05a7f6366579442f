dz_test(realmachine_stopcondition_test LABELS realmachine
  SOURCES StopConditionTest.cpp MachineStopTextsTest.cpp
  LIBS realmachine)
