# Pieces of getid-cli: tables of cases, no device.
foreach(piece arguments address_range discovery input_list output_format ordered_output save_target qr_command
              result_tally)
  getid_test(NAME cli_${piece}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${piece}_test.cpp
             LIBS getid_cli_lib)
endforeach()

# Batch window and line order with a stand-in client.
getid_test(NAME cli_lookup_run_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_run_test.cpp
           LIBS getid_cli_lib)

# The built binary against fake devices on private addresses of a network namespace.
getid_test(NAME cli_end_to_end_test NETNS TIMEOUT 60
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_end_to_end_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_process.cpp
           LIBS getid_core getid_fake_device)
target_include_directories(cli_end_to_end_test PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(cli_end_to_end_test PRIVATE GETID_CLI_PATH="$<TARGET_FILE:getid-cli>")
add_dependencies(cli_end_to_end_test getid-cli)

if(WIN32)  # getid-cli.exe as a Windows program, started from the test
  getid_test(NAME cli_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp LIBS getid_cli_lib)
  add_dependencies(cli_windows_test getid-cli)
endif()

# --discover in a namespace of the test's own, whose lo is its only interface.
getid_test(NAME cli_discover_test NETNS TIMEOUT 120
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_discover_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_process.cpp
           LIBS getid_core getid_fake_device)
target_compile_definitions(cli_discover_test PRIVATE GETID_CLI_PATH="$<TARGET_FILE:getid-cli>")
add_dependencies(cli_discover_test getid-cli)
