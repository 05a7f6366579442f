dz_test(foundation_utilities_test LABELS foundation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NumberTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FormatStringTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FoldersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogClientTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncryptionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MacroFoldersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArcExtentsTest.cpp
  LIBS foundation)
