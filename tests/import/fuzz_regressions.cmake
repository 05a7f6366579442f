# Saved inputs of the import fuzz targets (seeds and every former finding)
# replayed through their code, built without the fuzzer.
foreach(_target dxf diniso hpgl)
  if(_target STREQUAL "dxf")
    set(_source DxfFuzz.cpp)
  elseif(_target STREQUAL "diniso")
    set(_source DinIsoFuzz.cpp)
  else()
    set(_source HpglFuzz.cpp)
  endif()
  dz_test(import_fuzz_${_target}_replay_test
    LABELS import
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/${_source}
    LIBS import)
  target_include_directories(import_fuzz_${_target}_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_compile_definitions(import_fuzz_${_target}_replay_test PRIVATE
    DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/${_target}")
endforeach()
