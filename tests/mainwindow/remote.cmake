# USB hand-wheels and remote controls in the main window: event mapping and detection.
dz_test(mainwindow_remote_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RemoteControlEventsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RemoteDeviceDetectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../handwheel/FakeHidSystem.cpp
  LIBS mainwindow)
# The main window's USB device on the simulated machine (fake HID interfaces).
dz_gui_test(mainwindow_remote_gui_test LABELS mainwindow gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameRemoteControlTest.cpp ${CMAKE_CURRENT_LIST_DIR}/../handwheel/FakeHidSystem.cpp
  LIBS app_gui)
