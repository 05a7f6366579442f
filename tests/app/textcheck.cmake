# Every operator text reaches the catalogue: a check over the sources, and the
# check's own cases (each line it must report is marked in the sample). It
# reads the sources, not a build, so the plain build runs it and the
# sanitizer builds, which run GoogleTest programs only, leave it out.
if(NOT (DZ_SANITIZE OR DZ_TSAN))
  find_program(DZ_PYTHON3 python3 REQUIRED)
  add_test(NAME texts_marked_in_sources
    COMMAND ${DZ_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/check-texts.py --root ${PROJECT_SOURCE_DIR}
            ${PROJECT_SOURCE_DIR}/src)
  add_test(NAME texts_check_own_cases
    COMMAND ${DZ_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/check-texts.py --root ${PROJECT_SOURCE_DIR} --expect-marked
            --exemptions ${CMAKE_CURRENT_SOURCE_DIR}/data/text-check/exemptions.txt
            ${CMAKE_CURRENT_SOURCE_DIR}/data/text-check/sample.cpp)
  set_tests_properties(texts_marked_in_sources texts_check_own_cases PROPERTIES LABELS app)
  dz_add_test_home(texts_marked_in_sources)
  dz_add_test_home(texts_check_own_cases)
endif()
