# Label sheets (--labels) need cairo. The Linux build always has it; a build without it (the
# Windows cross build) refuses --labels as a usage error.
if(WIN32)
  pkg_check_modules(CAIRO IMPORTED_TARGET GLOBAL cairo)
else()
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)
endif()
target_sources(getid_cli_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/label_layout.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/label_sheet_name.cpp)
if(CAIRO_FOUND)
  target_sources(getid_cli_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/label_sheet_cairo.cpp)
  target_link_libraries(getid_cli_lib PRIVATE PkgConfig::CAIRO)
else()
  target_sources(getid_cli_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/label_sheet_none.cpp)
endif()
