# The device client over links that drop packets (nftables inside the test's namespace).
if(NOT WIN32)  # nft, fork and /proc/self/fd
  getid_test(NAME lossy_link_test NETNS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lossy_link_test.cpp LIBS ${client_test_libs})
  target_include_directories(lossy_link_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
endif()
