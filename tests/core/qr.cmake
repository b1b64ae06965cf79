getid_test(NAME qr_segments_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_segments_test.cpp
           LIBS getid_core_qr PkgConfig::QRCODEGEN)
getid_test(NAME qr_mask_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_mask_test.cpp LIBS getid_core_qr)
getid_test(NAME qr_symbol_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_symbol_test.cpp
           LIBS getid_core_qr PkgConfig::QRCODEGEN)
getid_test(NAME qr_image_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_image_test.cpp LIBS getid_core_qr)
getid_test(NAME png_writer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_writer_test.cpp
           LIBS getid_core_qr PkgConfig::SPNG ZLIB::ZLIB)
getid_test(NAME qr_decode_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_decode_test.cpp LIBS getid_core_qr)
getid_test(NAME lookup_outcome_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_outcome_test.cpp
           LIBS getid_core)
