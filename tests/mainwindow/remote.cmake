# USB hand-wheels and remote controls in the main window: event mapping and detection.
dz_test(mainwindow_remote_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RemoteControlEventsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RemoteDeviceDetectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../handwheel/FakeHidSystem.cpp
  LIBS mainwindow)
