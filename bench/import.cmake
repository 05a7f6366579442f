# DXF import: a generated 100,000-entity drawing read, taken in and written; the work behind one refresh of the import dialog with 500 layers (bench/run.sh).
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/import/DxfImportBench.cpp)
target_link_libraries(import_bench PRIVATE import)
# Plot and picture import: a generated 50 MB plot read and written, a large picture engraved.
add_executable(import_plot_bench ${CMAKE_CURRENT_LIST_DIR}/import/PlotImportBench.cpp)
target_link_libraries(import_plot_bench PRIVATE import)
# Gerber paste layer: 20,000 draws and 5,000 flashes read, merged and written.
add_executable(import_gerber_bench ${CMAKE_CURRENT_LIST_DIR}/import/GerberImportBench.cpp)
target_link_libraries(import_gerber_bench PRIVATE import)
# NCP detection on a loaded 100 MB program; the segment preview of 50,000 elements.
add_executable(import_ncp_preview_bench ${CMAKE_CURRENT_LIST_DIR}/import/NcpAndPreviewBench.cpp)
target_link_libraries(import_ncp_preview_bench PRIVATE import)
# DXF import of a generated 100 MB drawing: peak memory over file size and time of each reader.
add_executable(import_memory_bench ${CMAKE_CURRENT_LIST_DIR}/import/DxfMemoryBench.cpp)
target_link_libraries(import_memory_bench PRIVATE import)
# Drawings whose blocks insert blocks ten times over: peak memory and time of reading or refusing each.
add_executable(import_blocks_bench ${CMAKE_CURRENT_LIST_DIR}/import/DxfBlocksBench.cpp)
target_link_libraries(import_blocks_bench PRIVATE import)
# Oversized pictures: peak memory of refusing each (the tests' files).
add_executable(import_picture_memory_bench ${CMAKE_CURRENT_LIST_DIR}/import/PictureMemoryBench.cpp)
target_link_libraries(import_picture_memory_bench PRIVATE pictures)
target_compile_definitions(import_picture_memory_bench
  PRIVATE DZ_OVERSIZED_PICTURES="${PROJECT_SOURCE_DIR}/tests/import/data/pictures/oversized")
