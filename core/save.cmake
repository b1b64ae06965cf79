# A QR code's PNG into the file a save writes (SaveFile, in getid_core_prefs); standard library
# only besides the PNG encoder, so the Windows build of the command-line tool can use it.
add_library(getid_core_save STATIC ${CMAKE_CURRENT_LIST_DIR}/save_png.cpp)
target_include_directories(getid_core_save PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_core_save PUBLIC getid_core_qr getid_core_prefs)
