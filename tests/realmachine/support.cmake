# The recording motion controller the back-end's table tests stream into.
add_library(dz_realmachine_test_support STATIC FakeMotionModule.cpp)
target_include_directories(dz_realmachine_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(dz_realmachine_test_support PUBLIC realmachine foundation)
