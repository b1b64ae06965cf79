# The fake device: a library for tests and a small program for trying the window by hand.
add_library(getid_fake_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_device_scenarios.cpp)
target_include_directories(getid_fake_device PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARGET OpenSSL::SSL)
  find_package(OpenSSL REQUIRED)  # TLS mode is needed by the tests even when the client has none
endif()
target_link_libraries(getid_fake_device
  PUBLIC Boost::headers Threads::Threads
  PRIVATE ZLIB::ZLIB OpenSSL::SSL OpenSSL::Crypto)

add_executable(getid-fake-device ${CMAKE_CURRENT_LIST_DIR}/fake_device_main.cpp)
target_link_libraries(getid-fake-device PRIVATE getid_fake_device)
