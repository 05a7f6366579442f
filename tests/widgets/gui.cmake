# Controls and dialogs, run under xvfb-run; screenshots in build/screenshots.
dz_gui_test(widgets_gui_test LABELS widgets
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HarnessTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ValidatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControlsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MessageListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MeterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CheckTreeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichTextDisplayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusPicturesTest.cpp
  LIBS widgets_gui foundation_gui)
if(TARGET widgets_gui_test)
  target_compile_definitions(widgets_gui_test PRIVATE DZ_FAKE_BIN_DIR="${CMAKE_CURRENT_LIST_DIR}/fakebin")
endif()
