# Saved inputs of the import fuzz targets (seeds and every former finding)
# replayed through their code, built without the fuzzer.
set(_sources dxf DxfFuzz.cpp diniso DinIsoFuzz.cpp ncp NcpFuzz.cpp holejob HoleJobFuzz.cpp smartwop SmartWopFuzz.cpp hpgl HpglFuzz.cpp gerber GerberFuzz.cpp image_header ImageHeaderFuzz.cpp picture PictureFuzz.cpp)
while(_sources)
  list(POP_FRONT _sources _target _source)
  dz_test(import_fuzz_${_target}_replay_test
    LABELS import
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayTest.cpp ${PROJECT_SOURCE_DIR}/fuzz/${_source}
    LIBS import)
  target_include_directories(import_fuzz_${_target}_replay_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_compile_definitions(import_fuzz_${_target}_replay_test PRIVATE
    DZ_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/${_target}")
endwhile()
