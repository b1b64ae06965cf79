# getid_windows_resources(TARGET DESCRIPTION): gives a Windows executable the project's icon,
# its application manifest (per-monitor DPI awareness v2, the UTF-8 code page, common controls
# v6, Windows 10/11) and version information with the description and the project's version.
set(GETID_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources/windows)

function(getid_windows_resources target description)
  set(GETID_RESOURCE_NAME ${target})
  set(GETID_RESOURCE_FILENAME ${target}.exe)
  set(GETID_RESOURCE_DESCRIPTION "${description}")
  set(GETID_RESOURCE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(GETID_RESOURCE_VERSION_COMMAS
      ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(GETID_RESOURCE_ICON ${GETID_RESOURCE_DIR}/getid.ico)
  set(out ${CMAKE_BINARY_DIR}/generated/resources)
  set(GETID_RESOURCE_MANIFEST ${out}/${target}.manifest)
  configure_file(${GETID_RESOURCE_DIR}/program.manifest.in ${GETID_RESOURCE_MANIFEST} @ONLY)
  configure_file(${GETID_RESOURCE_DIR}/program.rc.in ${out}/${target}.rc @ONLY)
  # windres writes no dependency file: name what the .rc pulls in.
  set_source_files_properties(${out}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${GETID_RESOURCE_ICON};${GETID_RESOURCE_MANIFEST}")
  target_sources(${target} PRIVATE ${out}/${target}.rc)
endfunction()
