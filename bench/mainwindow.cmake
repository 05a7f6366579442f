# The main window opening the surfacing program (1 M lines; --lines 10000000 for
# the big one, which bench/run.sh runs too) by File > Open: time to the whole
# path drawn (goal 1 s for 1 M, 3 s for 10 M lines), the main timer's lateness
# meanwhile (max goal 50 ms) and the memory a line above the idle window (goal
# 60 bytes); then the main timer's tick on it, idle and running (p50 and
# p99, goal p99 5 ms). Needs a display (bench/run.sh gives it one).
if(TARGET mainwindow_gui)
  add_executable(mainwindow_load_bench
    ${CMAKE_CURRENT_LIST_DIR}/mainwindow/LoadBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interpreter/ProgramGenerators.cpp)
  target_include_directories(mainwindow_load_bench PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/interpreter ${PROJECT_SOURCE_DIR}/tests/mainwindow)
  target_link_libraries(mainwindow_load_bench PRIVATE mainwindow_gui app)
endif()
