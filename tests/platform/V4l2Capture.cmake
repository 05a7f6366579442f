add_library(v4l2_fake STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeV4l2Io.cpp)
target_link_libraries(v4l2_fake PUBLIC platform)
target_include_directories(v4l2_fake PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)

dz_test(v4l2_capture_tests LABELS camera platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/V4l2CaptureTest.cpp
  LIBS v4l2_fake platform foundation)
