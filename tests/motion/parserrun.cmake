dz_test(motion_parserrun_test LABELS motion
  SOURCES ParserRunTest.cpp
  LIBS app mainwindow)
# The probing macro of the shipped parameter sets runs on the simulation.
target_compile_definitions(motion_parserrun_test PRIVATE DZ_SHIPPED_SETS="${PROJECT_SOURCE_DIR}/data/defaults"
  DZ_SHIPPED_MACROS="${PROJECT_SOURCE_DIR}/data/macros")
