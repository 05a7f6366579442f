# Time to build the configuration dialog; needs a display (run under xvfb-run).
# Run: config_bench [--rounds N]
if(TARGET config_gui)
  add_executable(config_bench ${CMAKE_CURRENT_LIST_DIR}/config/ConfigBench.cpp)
  target_link_libraries(config_bench PRIVATE config_gui config io widgets_gui foundation_gui)
endif()
