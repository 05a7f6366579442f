dz_test(realmachine_planner_test LABELS realmachine
  SOURCES SegmentPlannerTest.cpp
  LIBS realmachine app)
