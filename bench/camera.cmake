# Camera picture pipeline: UpdateImage with two displays of a 1920 x 1080
# camera, with and without a new frame. Run: camera_update_bench
add_executable(camera_update_bench ${CMAKE_CURRENT_LIST_DIR}/camera/UpdateImageBench.cpp)
target_link_libraries(camera_update_bench PRIVATE camera camera_fake)
target_include_directories(camera_update_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/camera)

