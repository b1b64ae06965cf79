# The Windows distribution: a zip of the two programs and an installer for the current user
# (no administrator rights), both made by CPack; scripts/dist-windows runs it and writes the
# relink kit beside them. The installer's script is our own cut-down template, cmake/nsis/,
# since CPack's stock one installs for all users.
foreach(_getid_program getid getid-cli)
  if(TARGET ${_getid_program})
    install(TARGETS ${_getid_program} RUNTIME DESTINATION .)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses/ DESTINATION licenses)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME getid)
set(CPACK_PACKAGE_VENDOR dornaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A device's node ID as a QR code")
set(CPACK_PACKAGE_FILE_NAME getid-${PROJECT_VERSION}-windows-x64)
# Without the version, so that an update installs over the last one and keeps its Apps entry.
set(CPACK_PACKAGE_INSTALL_DIRECTORY getid)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY getid)
set(CPACK_PACKAGE_EXECUTABLES getid getid)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_VERBATIM_VARIABLES YES)
# The symbol tables are half of getid.exe's size and of no use to a user.
set(CPACK_STRIP_FILES ON)
# CPack's work folder; scripts/dist-windows moves the packages from there into dist/.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The installer's own name ends in -setup (set per generator there).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/nsis/cpack-per-generator.cmake)

list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
# The 64-bit stub: the default 32-bit one needs WoW64, which wine64 alone does not have.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME getid)
set(CPACK_NSIS_DISPLAY_NAME getid)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME getid.exe)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN getid.exe)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_COMPRESSOR lzma)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/windows/getid.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/windows/getid.ico)

include(CPack)
