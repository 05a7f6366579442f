# Report delivery of the HID reader: one interface at 125 reports/s while the
# other stays idle; goal p99 report-to-callback under 10 ms. Run: bench_hid_reader
add_executable(bench_hid_reader ${CMAKE_CURRENT_LIST_DIR}/handwheel/HidReaderBench.cpp)
target_link_libraries(bench_hid_reader PRIVATE handwheel Threads::Threads)
