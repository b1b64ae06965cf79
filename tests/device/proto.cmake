# Tests of the device client's protocol pieces; no sockets, so no namespace needed.
foreach(piece status_line response_head url node_info_decoder gzip_stream cookie_jar proxy_env)
  getid_test(NAME ${piece}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${piece}_test.cpp
             LIBS getid_device_proto)
endforeach()
