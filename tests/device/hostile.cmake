# The device client against hostile devices, and its resources over thousands of lookups.
getid_test(NAME hostile_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostile_device_test.cpp
  LIBS getid_device getid_fake_device ZLIB::ZLIB)
target_include_directories(hostile_device_test PRIVATE ${CMAKE_BINARY_DIR}/generated)

getid_test(NAME resource_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource_test.cpp
  LIBS getid_device getid_fake_device)
target_include_directories(resource_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
