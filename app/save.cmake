# The "Save QR Code" action with its own save dialog and message panels.
add_library(getid_save STATIC
  ${CMAKE_CURRENT_LIST_DIR}/save_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_dialog.cpp)
target_include_directories(getid_save PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_save PUBLIC Qt6::Widgets getid_core getid_core_save
  getid_toolkit_texts getid_core_prefs)
