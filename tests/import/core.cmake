dz_test(import_test LABELS import
  SOURCES DxfImportFormTest.cpp DxfSettingsTest.cpp DxfLayerAssignmentTest.cpp DxfParserTest.cpp ImportDinIsoTest.cpp DxfImportSequenceTest.cpp NcpFilterTest.cpp HorseshoeImportTest.cpp SmartWopImportTest.cpp SegmentEditorTest.cpp
    DrawingImportOrderTest.cpp
  LIBS import toolpath)
add_dependencies(import_test ncsim)
target_compile_definitions(import_test PRIVATE DZ_NCSIM="$<TARGET_FILE:ncsim>"
  DZ_NCSIM_PARAMS="${PROJECT_SOURCE_DIR}/tests/postprocessor/data/ncsim-params")
