# getid-cli: the window's lookups from a terminal, in batches, on the same core and device client.
add_library(getid_cli_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/address_range.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_tally.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qr_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup_time_limit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/password_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup_run.cpp)
target_include_directories(getid_cli_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_cli_lib PUBLIC getid_core getid_core_save getid_device)
# This machine's interfaces, for --discover.
if(WIN32)
  target_sources(getid_cli_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/interfaces_windows.cpp)
  target_link_libraries(getid_cli_lib PUBLIC iphlpapi ws2_32)
else()
  target_sources(getid_cli_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/interfaces_posix.cpp)
endif()

# The console and the command line: the one platform-specific piece of the program.
if(WIN32)
  add_executable(getid-cli ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/console_windows.cpp)
  target_link_libraries(getid-cli PRIVATE shell32)
  include(${PROJECT_SOURCE_DIR}/cmake/windows-resources.cmake)
  getid_windows_resources(getid-cli "getid-cli: devices' node IDs from a terminal")
else()
  add_executable(getid-cli ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/console_posix.cpp)
endif()
target_include_directories(getid-cli PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(getid-cli PRIVATE getid_cli_lib)
