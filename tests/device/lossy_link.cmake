# The device client over links that drop packets (nftables inside the test's namespace) or
# delay them (vde's wirefilter between the test's namespace and the device's).
if(NOT WIN32)  # nft, fork and /proc/self/fd
  getid_test(NAME lossy_link_test NETNS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lossy_link_test.cpp LIBS ${client_test_libs})
  target_include_directories(lossy_link_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
endif()
if(NOT WIN32)  # tap devices, vde and fork
  getid_test(NAME slow_link_test NETNS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/slow_link_test.cpp LIBS ${client_test_libs})
  target_include_directories(slow_link_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
endif()
