# Drawings in the forms real tools write, through the import order and run
# on the simulated machine.
dz_test(import_drawings_test LABELS import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawingFormsTest.cpp
  LIBS import)
add_dependencies(import_drawings_test ncsim)
target_compile_definitions(import_drawings_test PRIVATE DZ_NCSIM="$<TARGET_FILE:ncsim>"
  DZ_NCSIM_PARAMS="${PROJECT_SOURCE_DIR}/tests/postprocessor/data/ncsim-params")
