# Framing the whole program in every view, however long or large it is.
dz_test(toolpath_fit_test LABELS toolpath SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewFitTest.cpp LIBS toolpath app)
