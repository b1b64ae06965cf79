# Address checks, white-space trimming, the QR text, the web-console line, UTF-8 checks and JSON
# string literals. Standard library only.
add_library(getid_core_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/white_space.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_password.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_text.cpp)
target_include_directories(getid_core_text PUBLIC ${CMAKE_CURRENT_LIST_DIR})
