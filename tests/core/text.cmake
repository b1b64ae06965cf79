getid_test(NAME address_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/address_test.cpp LIBS getid_core_text)
getid_test(NAME qr_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_text_test.cpp LIBS getid_core_text)
