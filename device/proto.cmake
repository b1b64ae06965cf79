# The device client's protocol pieces: status line, response head, URLs, cookies, proxy
# settings, gzip and the node-information decoder. No Qt, no sockets.
add_library(getid_device_proto STATIC
  ${CMAKE_CURRENT_LIST_DIR}/status_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/response_head.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cookie_jar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy_env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gzip_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_info_decoder.cpp)
target_include_directories(getid_device_proto PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/core)
target_link_libraries(getid_device_proto PUBLIC ZLIB::ZLIB PRIVATE getid_core_text)
