# Pieces of getid-cli: tables of cases, no device.
foreach(piece arguments address_range discovery input_list label_layout output_format ordered_output save_target
              qr_command result_tally)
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

# Label sheets written, then read back with poppler (pdftoppm, pdftotext), zbarimg and expat.
if(TARGET PkgConfig::CAIRO)
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  getid_test(NAME cli_label_sheet_test TIMEOUT 180
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/label_sheet_test.cpp ${CMAKE_CURRENT_LIST_DIR}/label_reader.cpp
             LIBS getid_cli_lib PkgConfig::EXPAT)
endif()
# --labels end to end, against fake devices in the test network namespace.
if(TARGET PkgConfig::CAIRO)
  getid_test(NAME cli_labels_test NETNS TIMEOUT 180
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_labels_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_process.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/label_reader.cpp
             LIBS getid_cli_lib getid_fake_device PkgConfig::EXPAT)
  target_compile_definitions(cli_labels_test PRIVATE GETID_CLI_PATH="$<TARGET_FILE:getid-cli>")
  add_dependencies(cli_labels_test getid-cli)
endif()

# Faults around the built binary: a full disk (a tmpfs of the test's own), kills, closed pipes.
getid_test(NAME cli_faults_test NETNS TIMEOUT 120
           SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_faults_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_process.cpp
           LIBS getid_core getid_fake_device PkgConfig::SPNG)
target_compile_definitions(cli_faults_test PRIVATE GETID_CLI_PATH="$<TARGET_FILE:getid-cli>")
target_include_directories(cli_faults_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../core)
add_dependencies(cli_faults_test getid-cli)
