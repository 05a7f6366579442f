# The main window opening the million-line program by File > Open: time to the
# first frame with the whole path (goal 1 s), the lateness of a 10 ms GUI timer
# meanwhile (max goal 50 ms) and the memory a line above the idle window (goal
# 150 bytes); then the main timer's tick on it, idle and running (p50 and
# p99, goal p99 5 ms). Needs a display (bench/run.sh gives it one).
if(TARGET mainwindow_gui)
  add_executable(mainwindow_load_bench
    ${CMAKE_CURRENT_LIST_DIR}/mainwindow/LoadBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interpreter/ProgramGenerators.cpp)
  target_include_directories(mainwindow_load_bench PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/interpreter ${PROJECT_SOURCE_DIR}/tests/mainwindow)
  target_link_libraries(mainwindow_load_bench PRIVATE mainwindow_gui app)
endif()
