# DXF drawings larger than one read block: the same result as read whole.
dz_test(import_block_read_test LABELS import
  SOURCES DxfBlockReadTest.cpp
  LIBS import)
