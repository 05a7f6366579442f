dz_test(realmachine_streamer_test LABELS realmachine
  SOURCES PositionStreamerTest.cpp
  LIBS dz_realmachine_test_support app)
