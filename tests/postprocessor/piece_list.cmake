dz_test(postprocessor_piece_list_test LABELS postprocessor
  SOURCES PieceListTest.cpp
  LIBS postprocessor)
