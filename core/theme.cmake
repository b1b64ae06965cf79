# Our user-wide settings file (theme, scale) and the system's light/dark setting. No Qt.
if(WIN32)
  set(theme_setting_platform ${CMAKE_CURRENT_LIST_DIR}/theme_setting_windows.cpp)
else()
  set(theme_setting_platform ${CMAKE_CURRENT_LIST_DIR}/theme_setting_posix.cpp)
endif()
add_library(getid_core_theme STATIC ${CMAKE_CURRENT_LIST_DIR}/theme_setting.cpp ${theme_setting_platform})
target_include_directories(getid_core_theme PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Boost.JSON header-only: theme_setting.cpp compiles its sources.
target_link_libraries(getid_core_theme PRIVATE getid_core_prefs Boost::headers)
if(WIN32)
  target_link_libraries(getid_core_theme PRIVATE advapi32)
endif()
