# The words for socket errors, on this platform's sockets.
getid_test(NAME socket_error_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_error_text_test.cpp LIBS getid_device)
