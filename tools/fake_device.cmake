# The fake device: a library for tests and a small program for trying the window by hand.
add_library(getid_fake_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_device_scenarios.cpp)
target_include_directories(getid_fake_device PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_fake_device
  PUBLIC Boost::headers Threads::Threads
  PRIVATE ZLIB::ZLIB)
# TLS mode is needed by the tests even when the client has none; only a Windows build without
# TLS (the mingw cross build, which has no OpenSSL) serves plain HTTP alone.
if(GETID_WITH_TLS OR NOT WIN32)
  if(NOT TARGET OpenSSL::SSL)
    find_package(OpenSSL REQUIRED)
  endif()
  target_compile_definitions(getid_fake_device PRIVATE GETID_FAKE_DEVICE_TLS=1)
  target_sources(getid_fake_device PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_ca.cpp)
  target_link_libraries(getid_fake_device PRIVATE OpenSSL::SSL OpenSSL::Crypto)
endif()
if(WIN32)
  target_link_libraries(getid_fake_device PUBLIC ws2_32 mswsock)
endif()

if(NOT WIN32)  # waits for its stop signals with sigwait
  add_executable(getid-fake-device ${CMAKE_CURRENT_LIST_DIR}/fake_device_main.cpp)
  target_link_libraries(getid-fake-device PRIVATE getid_fake_device)
endif()
