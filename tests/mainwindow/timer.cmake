# The main window's timers: re-entry guard, idle wake and the statistics tick, headless.
dz_test(mainwindow_timer_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimerTickGuardTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OperatingHoursTickTest.cpp
  LIBS mainwindow)
