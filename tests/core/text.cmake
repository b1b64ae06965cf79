getid_test(NAME address_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/address_test.cpp LIBS getid_core_text)
getid_test(NAME qr_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qr_text_test.cpp LIBS getid_core_text)
getid_test(NAME storage_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_test.cpp LIBS getid_core_prefs)
getid_test(NAME preferences_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/preferences_test.cpp LIBS getid_core_prefs)
# The test compares against the default that the build configured, without spelling it.
target_include_directories(preferences_test PRIVATE ${CMAKE_BINARY_DIR}/core/prefs_generated)
if(WIN32)
  getid_test(NAME storage_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_windows_test.cpp
             LIBS getid_core_prefs)
endif()
