dz_test(motion_simulation_test LABELS motion
  SOURCES SimulationTest.cpp
  LIBS app io)
