# The main window's timers: re-entry guard, idle wake and the statistics tick, headless.
dz_test(mainwindow_timer_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimerTickGuardTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OperatingHoursTickTest.cpp
  LIBS mainwindow)
# The same timers on the main window with a simulated machine (the tool-path view: OpenGL).
dz_gui_test(mainwindow_timer_gui_test LABELS mainwindow gui gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainTimerTest.cpp
  LIBS mainwindow_gui)
