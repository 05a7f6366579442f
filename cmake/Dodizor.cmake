# Helpers shared by every area.
#
# dz_library(<area> [DEPS lib...])
#   A static library <area> from every .cpp directly in the current folder.
#   Headers are included as "<area>/Name.h" (include root is src/).
# dz_gui_library(<area> [DEPS lib...])
#   The library <area>_gui from the gui/ subfolder; links wxWidgets.
# dz_test(<name> LABELS label... SOURCES file... [LIBS lib...])
#   A GoogleTest executable whose cases are registered with CTest under the labels;
#   usually built as part of its folder's merged program (see DZ_MERGE_TESTS).
# dz_lean_link(<target>)
#   A program without the GUI that starts often: linked with only the code it
#   reaches, only the shared libraries that code calls, and the C++ runtime
#   inside it (see DZ_LEAN_LINK).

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
    _dz_offer_for_merging(_merging ${NAME} plain "${T_LABELS}" "${T_LIBS}")
    if(NOT _merging)
      _dz_register_gtest(${NAME} "${T_LABELS}")
    endif()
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
  _dz_offer_for_merging(_merging ${NAME} gui "${_labels}" "${T_LIBS}")
  if(_merging)
    return()
  endif()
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
  target_sources(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver/NetNamespace.cpp
    ${PROJECT_SOURCE_DIR}/tests/driver/FaultRelay.cpp)
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/driver ${PROJECT_SOURCE_DIR}/tests/realmachine)
  add_dependencies(${NAME} dz_module_emulator)
  # The namespace helper's process class shares its name with the widgets' one.
  target_compile_definitions(${NAME} PRIVATE DZ_EMULATOR="$<TARGET_FILE:dz_module_emulator>"
    ChildProcess=EmulatorChildProcess)
endfunction()

# Test programs of one folder whose build nobody customises (no own sources,
# definitions, include folders, libraries or dependencies added after dz_test)
# and which share their labels are built and run as one program: far fewer
# links, and their files compile in shared batches. Each keeps its own target,
# outside the default build, for building one topic alone. net programs stay
# apart: the sanitizer builds pick some of them by name.
option(DZ_MERGE_TESTS "Build the test programs of a folder that share their labels as one" ON)

set(_dz_watched_properties SOURCES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES
  LINK_LIBRARIES LINK_OPTIONS MANUALLY_ADDED_DEPENDENCIES)

function(_dz_target_snapshot NAME OUT)
  set(_snap "")
  foreach(_p ${_dz_watched_properties})
    get_target_property(_v ${NAME} ${_p})
    string(APPEND _snap "${_p}=${_v}|")
  endforeach()
  set(${OUT} "${_snap}" PARENT_SCOPE)
endfunction()

# Sets OUT to whether NAME may join a merged program; the decision is taken at
# the end of the folder, once every fragment has had its say.
function(_dz_offer_for_merging OUT NAME KIND LABELS LIBS)
  if(NOT DZ_MERGE_TESTS OR "net" IN_LIST LABELS)
    set(${OUT} OFF PARENT_SCOPE)
    return()
  endif()
  _dz_target_snapshot(${NAME} _snap)
  set_property(TARGET ${NAME} PROPERTY DZ_MERGE_SNAPSHOT "${_snap}")
  set_property(TARGET ${NAME} PROPERTY DZ_MERGE_KIND ${KIND})
  set_property(TARGET ${NAME} PROPERTY DZ_MERGE_LABELS "${LABELS}")
  set_property(TARGET ${NAME} PROPERTY DZ_MERGE_LIBS "${LIBS}")
  get_property(_members DIRECTORY PROPERTY DZ_MERGE_MEMBERS)
  if(NOT _members)
    cmake_language(DEFER CALL _dz_merge_folder_tests)
  endif()
  set_property(DIRECTORY APPEND PROPERTY DZ_MERGE_MEMBERS ${NAME})
  set(${OUT} ON PARENT_SCOPE)
endfunction()

function(_dz_register_kind NAME KIND LABELS)
  if(KIND STREQUAL "gui")
    _dz_register_gtest(${NAME} "${LABELS}" "RESOURCE_GROUPS;displays:1")
  else()
    _dz_register_gtest(${NAME} "${LABELS}")
  endif()
endfunction()

function(_dz_merge_folder_tests)
  get_property(_members DIRECTORY PROPERTY DZ_MERGE_MEMBERS)
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_groups "")
  foreach(_m ${_members})
    get_target_property(_kind ${_m} DZ_MERGE_KIND)
    get_target_property(_labels ${_m} DZ_MERGE_LABELS)
    get_target_property(_then ${_m} DZ_MERGE_SNAPSHOT)
    _dz_target_snapshot(${_m} _now)
    if(NOT _now STREQUAL _then)
      _dz_register_kind(${_m} ${_kind} "${_labels}")
      continue()
    endif()
    set(_key ${_labels})
    list(SORT _key)
    list(REMOVE_ITEM _key ${_folder} gui)
    list(PREPEND _key ${_folder})
    if(_kind STREQUAL "gui")
      list(APPEND _key gui)
    endif()
    list(JOIN _key "_" _group)
    if(NOT _group IN_LIST _groups)
      list(APPEND _groups ${_group})
      set(_group_${_group} "")
    endif()
    list(APPEND _group_${_group} ${_m})
  endforeach()
  foreach(_group ${_groups})
    set(_list ${_group_${_group}})
    list(GET _list 0 _first)
    get_target_property(_kind ${_first} DZ_MERGE_KIND)
    get_target_property(_labels ${_first} DZ_MERGE_LABELS)
    list(LENGTH _list _n)
    if(_n EQUAL 1)
      _dz_register_kind(${_first} ${_kind} "${_labels}")
      continue()
    endif()
    set(_sources "")
    set(_libs "")
    foreach(_m ${_list})
      get_target_property(_s ${_m} SOURCES)
      foreach(_f ${_s})
        get_filename_component(_f ${_f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND _sources ${_f})
      endforeach()
      get_target_property(_l ${_m} DZ_MERGE_LIBS)
      list(APPEND _libs ${_l})
      # Still buildable by name, for working on one topic.
      set_property(TARGET ${_m} PROPERTY EXCLUDE_FROM_ALL ON)
      _dz_test_paths(${_m})
    endforeach()
    list(REMOVE_DUPLICATES _sources)
    list(REMOVE_DUPLICATES _libs)
    set(_exe ${_group}_tests)
    add_executable(${_exe} ${_sources})
    if(_kind STREQUAL "gui")
      target_link_libraries(${_exe} PRIVATE ${_libs} dz_gui_test_support GTest::gmock GTest::gtest Threads::Threads)
    else()
      target_link_libraries(${_exe} PRIVATE ${_libs} GTest::gmock GTest::gtest_main Threads::Threads)
    endif()
    _dz_register_kind(${_exe} ${_kind} "${_labels}")
  endforeach()
endfunction()

function(_dz_test_paths NAME)
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${NAME} PRIVATE
    DZ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    DZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# Every case runs with a home of its own in the build tree, so no test reads
# or writes the parameter folder, state or desktop files of whoever runs it.
set(DZ_TEST_HOME_ROOT ${PROJECT_BINARY_DIR}/test-home)

# Extra test properties (name;value;...) may follow the labels.
function(_dz_register_gtest NAME T_LABELS)
  set(_extra "")
  if(ARGC GREATER 2)
    list(JOIN ARGV2 " " _extra)
    set(_extra " ${_extra}")
  endif()
  _dz_test_paths(${NAME})
  gtest_discover_tests(${NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # A list of labels does not survive discovery's PROPERTIES, so the labels are
  # set on the discovered cases by a file CTest reads after the discovery; so
  # is each case's own home (see dz_test_home).
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_labels.cmake)
  file(WRITE ${_labels_file}
    "if(DEFINED ${NAME}_TESTS)\n"
    "  set_tests_properties(\${${NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"${_extra})\n"
    "  include(\"${PROJECT_SOURCE_DIR}/cmake/TestHome.cmake\")\n"
    "  dz_test_home(\"${DZ_TEST_HOME_ROOT}/${NAME}\" \${${NAME}_TESTS})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
endfunction()

# A test added with add_test gets its own home as the discovered cases do.
function(dz_add_test_home TEST)
  include(${PROJECT_SOURCE_DIR}/cmake/TestHome.cmake)
  dz_test_home(${DZ_TEST_HOME_ROOT}/${TEST} ${TEST})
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

function(dz_lean_link TARGET)
  if(NOT DZ_LEAN_LINK)
    return()
  endif()
  # Loading and binding the shared C++ runtime costs each start about 2 ms, a
  # fifth of a run with nothing to do. Only lld drops the libraries that
  # the left-out code alone called, and with one of them still loaded the
  # shared runtime would come back anyway. A module the program opens (the
  # surface spline) brings its own runtime behind a C interface, so the two
  # never share an object or an exception.
  target_link_options(${TARGET} PRIVATE -Wl,--gc-sections -Wl,--as-needed -static-libstdc++ -static-libgcc)
endfunction()
