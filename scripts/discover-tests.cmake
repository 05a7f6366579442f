# Runs the test discovery of one test program, as CTest would on its first run
# (GoogleTest's PRE_TEST mode), so that scripts/discover-tests.sh can run many
# at once. usage: cmake -DINCLUDE_FILE=<program>[1]_include.cmake -P discover-tests.cmake
# The discovery module runs itself when included from a script; here it is
# only to be defined.
unset(CMAKE_SCRIPT_MODE_FILE)
# The list of cases is written by the discovery; registering them is CTest's.
function(add_test)
endfunction()
function(set_tests_properties)
endfunction()
include("${INCLUDE_FILE}")
