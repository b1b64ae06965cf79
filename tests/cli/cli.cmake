# Pure pieces of getid-cli: tables of cases, no device.
foreach(piece arguments address_range input_list output_format ordered_output save_target qr_command)
  getid_test(NAME cli_${piece}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${piece}_test.cpp
             LIBS getid_cli_pieces)
endforeach()
