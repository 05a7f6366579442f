# Decoding pictures; also run under valgrind, which sees reads of memory
# nobody wrote (the sanitizer build does not).
dz_test(import_picture_test LABELS import SOURCES PictureDecoderTest.cpp LIBS import)
target_compile_definitions(import_picture_test PRIVATE DZ_PICTURES="${CMAKE_CURRENT_SOURCE_DIR}/data/pictures")
# The peak resident size, as the picture benchmark reads it.
target_include_directories(import_picture_test PRIVATE ${PROJECT_SOURCE_DIR}/bench/import)
# libjpeg writes the pictures of many scans.
find_package(JPEG REQUIRED)
target_link_libraries(import_picture_test PRIVATE JPEG::JPEG)
find_program(DZ_VALGRIND valgrind)
if(DZ_VALGRIND AND NOT (DZ_SANITIZE OR DZ_TSAN))
  add_test(NAME import_picture_valgrind
    COMMAND ${DZ_VALGRIND} --error-exitcode=1 --errors-for-leak-kinds=none --quiet
      $<TARGET_FILE:import_picture_test> --gtest_brief=1)
  set_tests_properties(import_picture_valgrind PROPERTIES LABELS import)
  dz_add_test_home(import_picture_valgrind)
endif()
