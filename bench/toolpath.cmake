# Tool-path view: recording a large preview, drawing it and a full live trail
# on the software renderer, and the trail update. Needs a display (xvfb-run).
if(TARGET toolpath_gui)
  add_executable(toolpath_bench
    ${CMAKE_CURRENT_LIST_DIR}/toolpath/ToolpathBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interpreter/AllocationCounter.cpp)
  target_link_libraries(toolpath_bench PRIVATE toolpath_gui toolpath app)
endif()

# Reading large STL models; headless.
add_executable(stl_bench ${CMAKE_CURRENT_LIST_DIR}/toolpath/StlBench.cpp)
target_link_libraries(stl_bench PRIVATE toolpath)
