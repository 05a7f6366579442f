# Dialogs of the interpreter area, run under xvfb-run.
dz_gui_test(interpreter_gui_test LABELS interpreter gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunFromDialogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MdiDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MacroDialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OperatorPromptDialogTest.cpp
  LIBS interpreter_gui)
if(TARGET interpreter_gui_test)
  # Pictures a program's question may name, intact and damaged.
  target_compile_definitions(interpreter_gui_test PRIVATE DZ_PICTURES="${PROJECT_SOURCE_DIR}/tests/import/data/pictures")
endif()
