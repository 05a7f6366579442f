# Widget paint and navigation times; needs a display (run under xvfb-run).
# Run: widgets_bench [--lines N] [--tmp DIR]
if(TARGET widgets_gui)
  add_executable(widgets_bench ${CMAKE_CURRENT_LIST_DIR}/widgets/WidgetsBench.cpp)
  target_link_libraries(widgets_bench PRIVATE widgets_gui widgets interpreter)
endif()
