# The lookup window: everything but main() in getid_app_lib, so the tests drive the real window.
# What it asks of the desktop beyond Qt (title bar, start-failure box) and a file's stamp are
# one file per platform each.
if(WIN32)
  set(desktop_source ${CMAKE_CURRENT_LIST_DIR}/desktop_windows.cpp)
  set(file_stamp_source ${CMAKE_CURRENT_LIST_DIR}/file_stamp_windows.cpp)
else()
  set(desktop_source ${CMAKE_CURRENT_LIST_DIR}/desktop_posix.cpp)
  set(file_stamp_source ${CMAKE_CURRENT_LIST_DIR}/file_stamp_posix.cpp)
endif()
add_library(getid_app_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/address_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/get_id_action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preferences_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_image_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_only_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_scale.cpp
  ${desktop_source}
  ${file_stamp_source})
target_include_directories(getid_app_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_app_lib PUBLIC
  getid_core getid_core_theme getid_core_prefs getid_device getid_save getid_toolkit_texts
  Qt6::Widgets)
if(WIN32)
  target_link_libraries(getid_app_lib PRIVATE dwmapi)
endif()

add_executable(getid ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(getid PRIVATE getid_app_lib)
if(WIN32)
  # A GUI-subsystem program: no console window opens beside it.
  set_target_properties(getid PROPERTIES WIN32_EXECUTABLE ON)
  include(${PROJECT_SOURCE_DIR}/cmake/windows-resources.cmake)
  getid_windows_resources(getid "getid: a device's node ID as a QR code")
endif()
