# QR symbols (segmenting, version, mask), their 256 × 256 image and the PNG encoder.
add_library(getid_core_qr STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qr_segments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_mask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_symbol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp)
target_include_directories(getid_core_qr PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_core_qr PRIVATE ZLIB::ZLIB)
