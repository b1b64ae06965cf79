# The "Save QR Code" action with its own save dialog and message panels. The dialog's paths
# meet the file system in one file per platform.
if(WIN32)
  set(dialog_paths_source ${CMAKE_CURRENT_LIST_DIR}/dialog_paths_windows.cpp)
else()
  set(dialog_paths_source ${CMAKE_CURRENT_LIST_DIR}/dialog_paths_posix.cpp)
endif()
add_library(getid_save STATIC
  ${CMAKE_CURRENT_LIST_DIR}/save_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_dialog.cpp
  ${dialog_paths_source})
target_include_directories(getid_save PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_save PUBLIC Qt6::Widgets getid_core getid_core_save
  getid_toolkit_texts getid_core_prefs)
