# The trace lines of the headless runs, against the JSON library's own text.
dz_test(motion_trace_writer_test LABELS motion
  SOURCES TraceLineWriterTest.cpp
  LIBS foundation)
target_link_libraries(motion_trace_writer_test PRIVATE dz_tool_support)
