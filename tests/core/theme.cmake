getid_test(NAME theme_setting_test
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/theme_setting_test.cpp
           LIBS getid_core_theme getid_core_prefs)
if(WIN32)
  getid_test(NAME theme_setting_windows_test
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/theme_setting_windows_test.cpp
             LIBS getid_core_theme getid_core_prefs advapi32)
endif()
