# Offset display, G43/G49 toggles and maintenance mode, headless.
dz_test(mainwindow_offsets_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OffsetDisplayTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MaintenanceSwitchTest.cpp
  LIBS mainwindow)
