# Helpers shared by every area.
#
# dz_library(<area> [DEPS lib...])
#   A static library <area> from every .cpp directly in the current folder.
#   Headers are included as "<area>/Name.h" (include root is src/).
# dz_gui_library(<area> [DEPS lib...])
#   The library <area>_gui from the gui/ subfolder; links wxWidgets.
# dz_test(<name> LABELS label... SOURCES file... [LIBS lib...])
#   A GoogleTest executable whose cases are registered with CTest under the labels.

set(DZ_SRC_ROOT ${PROJECT_SOURCE_DIR}/src)

function(dz_library AREA)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_src)
    add_library(${AREA} STATIC ${_src})
    target_include_directories(${AREA} PUBLIC ${DZ_SRC_ROOT})
    target_link_libraries(${AREA} PUBLIC ${L_DEPS} Threads::Threads)
  else()
    # Header-only for now.
    add_library(${AREA} INTERFACE)
    target_include_directories(${AREA} INTERFACE ${DZ_SRC_ROOT})
    target_link_libraries(${AREA} INTERFACE ${L_DEPS} Threads::Threads)
  endif()
endfunction()

function(dz_gui_library AREA)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  if(NOT DZ_GUI)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
  add_library(${AREA}_gui STATIC ${_src})
  target_include_directories(${AREA}_gui PUBLIC ${DZ_SRC_ROOT})
  target_include_directories(${AREA}_gui SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${AREA}_gui PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(${AREA}_gui PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${AREA}_gui PUBLIC ${L_DEPS} ${wxWidgets_LIBRARIES} OpenGL::GL Threads::Threads)
endfunction()

# The sanitizer runs leave out most net-labelled programs (they need root and
# the module emulator); building them there would only cost time. DZ_NET_TESTS
# names the ones to build and register: ALL, or a list of program names. The
# others stay defined, outside the default build and unknown to CTest.
set(DZ_NET_TESTS ALL CACHE STRING "The net-labelled test programs to build: ALL, or a list of names")

# Adds the test program NAME; sets OUT to whether it is to be registered.
function(_dz_add_test_executable NAME LABELS OUT)
  if(NOT DZ_NET_TESTS STREQUAL "ALL" AND "net" IN_LIST LABELS AND NOT NAME IN_LIST DZ_NET_TESTS)
    add_executable(${NAME} EXCLUDE_FROM_ALL ${ARGN})
    set(${OUT} OFF PARENT_SCOPE)
  else()
    add_executable(${NAME} ${ARGN})
    set(${OUT} ON PARENT_SCOPE)
  endif()
endfunction()

function(dz_test NAME)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  _dz_add_test_executable(${NAME} "${T_LABELS}" _wanted ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(_wanted)
    _dz_register_gtest(${NAME} "${T_LABELS}")
  endif()
endfunction()

# dz_gui_test(<name> LABELS label... SOURCES file... [LIBS lib...])
#   As dz_test, with the label gui added and the shared GUI harness
#   (tests/support/gui) as main: the wx application starts once per program.
#   Run under xvfb-run; without a display every case is skipped.
function(dz_gui_test NAME)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT DZ_GUI)
    return()
  endif()
  _dz_add_test_executable(${NAME} "${T_LABELS}" _wanted ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} dz_gui_test_support GTest::gmock GTest::gtest Threads::Threads)
  if(NOT _wanted)
    return()
  endif()
  set(_labels ${T_LABELS})
  list(APPEND _labels gui)
  list(REMOVE_DUPLICATES _labels)
  # Screenshots and simulated input need a display to themselves: test.sh starts
  # several and hands each case one through CTest's resource allocation.
  _dz_register_gtest(${NAME} "${_labels}" "RESOURCE_GROUPS;displays:1")
endfunction()

# dz_use_module_emulator(<test>)
#   A GUI test against the module emulator in a network namespace: the
#   namespace helper, the emulator's path and the test folders it includes.
function(dz_use_module_emulator NAME)
  if(NOT TARGET ${NAME})
    return()
  endif()
  target_sources(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp)
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver ${PROJECT_SOURCE_DIR}/tests/realmachine)
  add_dependencies(${NAME} dz_module_emulator)
  # The namespace helper's process class shares its name with the widgets' one.
  target_compile_definitions(${NAME} PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>"
    ChildProcess=EmulatorChildProcess)
endfunction()

# Extra test properties (name;value;...) may follow the labels.
function(_dz_register_gtest NAME T_LABELS)
  set(_extra "")
  if(ARGC GREATER 2)
    list(JOIN ARGV2 " " _extra)
    set(_extra " ${_extra}")
  endif()
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${NAME} PRIVATE
    DZ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    DZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # A list of labels does not survive discovery's PROPERTIES, so the labels are
  # set on the discovered cases by a file CTest reads after the discovery.
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_labels.cmake)
  file(WRITE ${_labels_file}
    "if(DEFINED ${NAME}_TESTS)\n  set_tests_properties(\${${NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"${_extra})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(dz_add_subfolders)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_c ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endfunction()

# Includes every *.cmake fragment in the current folder, so several people can
# add test programs to one area without touching the same file.
macro(dz_include_fragments)
  file(GLOB _frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _frags)
  foreach(_f ${_frags})
    include(${_f})
  endforeach()
endmacro()
