# The device client against the fake device, over real sockets.
set(client_test_libs getid_device getid_fake_device)
if(GETID_WITH_TLS)  # trusting a test CA as the platform does
  if(WIN32)
    add_library(getid_trusted_ca STATIC ${CMAKE_CURRENT_LIST_DIR}/trusted_ca_windows.cpp)
    target_link_libraries(getid_trusted_ca PRIVATE crypt32 advapi32)
  else()
    add_library(getid_trusted_ca STATIC ${CMAKE_CURRENT_LIST_DIR}/trusted_ca_posix.cpp)
  endif()
  target_link_libraries(getid_trusted_ca PRIVATE getid_test_support)
endif()

getid_test(NAME client_requests_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_requests_test.cpp LIBS ${client_test_libs})
target_include_directories(client_requests_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME client_failures_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_failures_test.cpp LIBS ${client_test_libs})
target_include_directories(client_failures_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME client_decoding_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_decoding_test.cpp LIBS ${client_test_libs})
target_include_directories(client_decoding_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME client_redirects_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_redirects_test.cpp LIBS ${client_test_libs})
target_include_directories(client_redirects_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME client_limits_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_limits_test.cpp LIBS ${client_test_libs})
target_include_directories(client_limits_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

if(NOT WIN32)  # /proc/net/tcp, fork, and tinyproxy as a child process
  getid_test(NAME client_connections_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_connections_test.cpp LIBS ${client_test_libs})
  target_include_directories(client_connections_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

  getid_test(NAME client_proxy_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_proxy_test.cpp LIBS ${client_test_libs})
  if(GETID_WITH_TLS)
    target_link_libraries(client_proxy_test PRIVATE getid_trusted_ca)
  endif()
  target_include_directories(client_proxy_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
  if(GETID_WITH_TLS)  # the https tunnel case
    target_compile_definitions(client_proxy_test PRIVATE GETID_WITH_TLS=1)
  endif()
endif()

if(GETID_WITH_TLS)
  getid_test(NAME client_tls_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_tls_test.cpp LIBS ${client_test_libs} getid_trusted_ca)
  target_include_directories(client_tls_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
endif()

if(NOT GETID_WITH_TLS)  # what a build without TLS does with https
  getid_test(NAME client_no_tls_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_no_tls_test.cpp LIBS ${client_test_libs})
  target_include_directories(client_no_tls_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
endif()

getid_test(NAME client_cookies_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_cookies_test.cpp LIBS ${client_test_libs})
target_include_directories(client_cookies_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME client_netns_test NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_netns_test.cpp LIBS ${client_test_libs})
target_include_directories(client_netns_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME client_pool_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_pool_test.cpp LIBS getid_device)

getid_test(NAME client_chunked_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_chunked_test.cpp LIBS getid_device)
