# The file a save writes into and the proposed file name; standard library only besides the
# PNG encoder, so the Windows build of the command-line tool can use it.
if(WIN32)
  set(file_descriptor_source ${CMAKE_CURRENT_LIST_DIR}/file_descriptor_windows.cpp)
else()
  set(file_descriptor_source ${CMAKE_CURRENT_LIST_DIR}/file_descriptor_posix.cpp)
endif()
add_library(getid_core_save STATIC ${CMAKE_CURRENT_LIST_DIR}/save_file.cpp ${file_descriptor_source})
target_include_directories(getid_core_save PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_core_save PUBLIC getid_core_qr)
