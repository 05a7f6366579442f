dz_test(motion_trajectory_settings_test LABELS motion
  SOURCES TrajectorySettingsTest.cpp
  LIBS motion)
