dz_test(motion_backend_handle_test LABELS motion
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackEndHandleTest.cpp
  LIBS motion)
