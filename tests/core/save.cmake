getid_test(NAME save_file_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_file_test.cpp
           LIBS getid_core_save getid_core_qr PkgConfig::SPNG)
