# Headless rules of operating the machine from the main window.
dz_test(mainwindow_operate_test LABELS mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameOverridesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/JogSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EstopMonitorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlEnablingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DirectMoveAndOffsetsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/JogControlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineLayoutTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionLoopTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CloseWaitTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CloseSequenceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MachineFunctionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineFunctionRunnerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OperatorCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileWatchTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameMachineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HardwareSearchTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ModulePromptsTest.cpp
  LIBS mainwindow app config)
