dz_test(motion_settingssnapshot_test LABELS motion
  SOURCES SettingsSnapshotTest.cpp
  LIBS app)
