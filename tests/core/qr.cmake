getid_test(NAME qr_segments_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_segments_test.cpp
           LIBS getid_core_qr PkgConfig::QRCODEGEN)
