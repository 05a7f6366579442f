# Runs the headless program runner as a separate program.
if(TARGET motion)
  dz_test(motion_ncsim_test LABELS motion
    SOURCES NcsimTest.cpp
    LIBS foundation)
  add_dependencies(motion_ncsim_test ncsim)
  target_compile_definitions(motion_ncsim_test PRIVATE
    DZ_NCSIM="$<TARGET_FILE:ncsim>"
    DZ_INTERPRETER_MACROS="${CMAKE_SOURCE_DIR}/tests/interpreter/data/macros")
endif()
