# The Gerber paste-layer import: reader, pad merging, dispenser program run
# through ncsim on a machine with a dispenser axis.
dz_test(import_gerber_test LABELS import
  SOURCES GerberReaderTest.cpp DispenserWriterTest.cpp ProfileViewTest.cpp
  LIBS import)
add_dependencies(import_gerber_test ncsim)
target_compile_definitions(import_gerber_test PRIVATE DZ_NCSIM="$<TARGET_FILE:ncsim>")
