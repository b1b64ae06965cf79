if(NOT WIN32)  # fork, shell scripts and TLS mode
  # The fake device's TLS mode needs OpenSSL also in a build whose client has none; the package
  # found for it in tools/ is not visible in this directory.
  if(NOT TARGET OpenSSL::SSL)
    find_package(OpenSSL REQUIRED)
  endif()
  getid_test(NAME fake_device_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_device_test.cpp
    LIBS getid_fake_device ZLIB::ZLIB OpenSSL::SSL OpenSSL::Crypto)
  # Compiled in rather than read from the test environment, which may not carry GETID_SOURCE_DIR.
  target_compile_definitions(fake_device_test PRIVATE
    GETID_MAKE_TEST_CA="${PROJECT_SOURCE_DIR}/tools/make_test_ca.sh")
  target_compile_definitions(fake_device_test PRIVATE
    GETID_FAKE_DEVICE_PROGRAM="$<TARGET_FILE:getid-fake-device>")
  add_dependencies(fake_device_test getid-fake-device)
endif()

getid_test(NAME fake_device_netns_test NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_device_netns_test.cpp
  LIBS getid_fake_device)
