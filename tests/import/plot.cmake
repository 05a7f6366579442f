# The plot and picture import cores; programs run through ncsim.
dz_test(import_plot_test LABELS import
  SOURCES HpglParserTest.cpp HpglWriterTest.cpp HpglPenCheckTest.cpp HpglConfigTest.cpp
    BmpEngraverTest.cpp BmpImageTest.cpp BitmapPickTest.cpp ImageHeaderTest.cpp HpglImportEntryTest.cpp HpglPenTableTest.cpp
  LIBS import)
add_dependencies(import_plot_test ncsim)
target_compile_definitions(import_plot_test PRIVATE DZ_NCSIM="$<TARGET_FILE:ncsim>"
  DZ_NCSIM_PARAMS="${PROJECT_SOURCE_DIR}/tests/postprocessor/data/ncsim-params")
