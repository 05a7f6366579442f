# The Gerber paste-layer import: reader, pad merging, dispenser program.
dz_test(import_gerber_test LABELS import
  SOURCES GerberReaderTest.cpp
  LIBS import)
