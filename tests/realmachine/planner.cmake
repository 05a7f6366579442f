dz_test(realmachine_planner_test LABELS realmachine
  SOURCES SegmentPlannerTest.cpp
  LIBS realmachine app)
dz_test(realmachine_knife_filter_test LABELS realmachine
  SOURCES KnifeFilterTest.cpp
  LIBS realmachine)
