# The remote-support stream at 1920 x 1080 through a local TLS relay: compose,
# pack and send times and the frame rate. Run: capture_bench
add_executable(capture_bench ${CMAKE_CURRENT_LIST_DIR}/support/CaptureBench.cpp)
target_include_directories(capture_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(capture_bench PRIVATE support GTest::gtest)
target_compile_definitions(capture_bench PRIVATE DZ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/support/https/data")
