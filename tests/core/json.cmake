getid_test(NAME json_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_text_test.cpp LIBS getid_core_text)
