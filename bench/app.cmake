# Start to main window shown: the real program on seeded folders, goal 1.5 s.
# Needs a display (bench/run.sh gives it one). Run: app_startup_bench [--runs N]
if(TARGET dodizor2)
  add_executable(app_startup_bench ${CMAKE_CURRENT_LIST_DIR}/app/StartupBench.cpp)
  target_include_directories(app_startup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(app_startup_bench PRIVATE DZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(app_startup_bench PRIVATE X11::X11)
  add_dependencies(app_startup_bench dodizor2)
endif()
# CPU use of the idle main window, with and without a program loaded: goal
# under 2 % of a core. Needs a display (bench/run.sh gives it one).
# Run: app_idle_cpu_bench [--seconds N] [--lines N] [--exe PATH]
if(TARGET dodizor2)
  add_executable(app_idle_cpu_bench ${CMAKE_CURRENT_LIST_DIR}/app/IdleCpuBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interpreter/ProgramGenerators.cpp)
  target_include_directories(app_idle_cpu_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_LIST_DIR}/interpreter)
  target_compile_definitions(app_idle_cpu_bench PRIVATE DZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(app_idle_cpu_bench PRIVATE X11::X11)
  add_dependencies(app_idle_cpu_bench dodizor2)
endif()
