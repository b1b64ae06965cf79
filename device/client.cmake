# The device node client: sign-in, node information, pooled connections, proxy, TLS redirects.
# The platform-specific pieces, one file per concern: the words for socket errors, the
# keep-alive timing of connections and the no-wait peek at a pooled one.
if(WIN32)
  set(client_platform_sources ${CMAKE_CURRENT_LIST_DIR}/socket_error_text_windows.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/keep_alive_windows.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/socket_peek_windows.cpp)
else()
  set(client_platform_sources ${CMAKE_CURRENT_LIST_DIR}/socket_error_text_posix.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/keep_alive_posix.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/socket_peek_posix.cpp)
endif()
add_library(getid_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/body_framing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunked_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deadline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/head_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_info_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proxy_tunnel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/redirects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/route.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signin_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport.cpp
  ${client_platform_sources})
target_include_directories(getid_device
  PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/core
  PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(getid_device
  PUBLIC getid_device_proto getid_core_prefs getid_core_text Boost::headers Threads::Threads ZLIB::ZLIB)
# g++ 12 misreads the frame allocation of Asio coroutines as a new/delete mismatch.
target_compile_options(getid_device PRIVATE -Wno-mismatched-new-delete)
if(WIN32)
  target_link_libraries(getid_device PUBLIC ws2_32 mswsock)  # Winsock, for Boost.Asio
endif()
# TLS (tls_module.h): OpenSSL is static on Windows and linked in; elsewhere the TLS code and
# OpenSSL are a module beside the programs, loaded at the first https request.
set(tls_sources ${CMAKE_CURRENT_LIST_DIR}/tls_stream.cpp)
if(NOT GETID_WITH_TLS)
  target_sources(getid_device PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tls_module_none.cpp)
elseif(WIN32)
  # The certificate authorities that https peers are checked against: the system's own.
  target_sources(getid_device PRIVATE ${tls_sources} ${CMAKE_CURRENT_LIST_DIR}/tls_module_windows.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/tls_trust_windows.cpp)
  target_link_libraries(getid_device PRIVATE OpenSSL::SSL OpenSSL::Crypto crypt32)
else()
  add_library(getid_tls MODULE ${tls_sources} ${CMAKE_CURRENT_LIST_DIR}/tls_trust_posix.cpp)
  target_include_directories(getid_tls PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(getid_tls PRIVATE Boost::headers OpenSSL::SSL OpenSSL::Crypto)
  set_target_properties(getid_tls PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  target_sources(getid_device PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tls_module_posix.cpp)
  target_link_libraries(getid_device PUBLIC ${CMAKE_DL_LIBS})
  # Programs outside app/ (tests, tools, benchmarks) find the module through their run path:
  # DT_RPATH, since a DT_RUNPATH serves only the caller of dlopen, which under the sanitizers is
  # their runtime.
  target_link_options(getid_device INTERFACE "LINKER:-rpath,${CMAKE_BINARY_DIR}/app"
                                             "LINKER:--disable-new-dtags")
  add_dependencies(getid_device getid_tls)
endif()
