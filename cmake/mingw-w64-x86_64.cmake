# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model). The programs are
# linked statically, so that they run under wine, or on Windows, without DLLs beside them; test
# programs run through scripts/wine-run in a wine prefix of the build folder's own.
#
# GETID_WINDOWS_PREFIX names the folder that cmake/windows-deps.cmake filled with the libraries
# Debian has no mingw build of (libspng, qrcodegen, GoogleTest) and with the Boost headers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GETID_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GETID_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GETID_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GETID_MINGW_TRIPLE}-windres)
# CMake does not derive the binutils' prefix from a compiler name ending in "-posix".
set(CMAKE_AR /usr/bin/${GETID_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${GETID_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

if(NOT GETID_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set GETID_WINDOWS_PREFIX to the folder that cmake/windows-deps.cmake filled")
endif()
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GETID_WINDOWS_PREFIX)

# Only the target's folders: never the build machine's /usr/include or /usr/lib.
set(CMAKE_FIND_ROOT_PATH /usr/${GETID_MINGW_TRIPLE} ${GETID_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
set(ENV{PKG_CONFIG_LIBDIR} ${GETID_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Windows 10 and later; Boost.Asio wants the target version stated.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

include(${CMAKE_CURRENT_LIST_DIR}/windows-suites.cmake)

get_filename_component(_getid_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_getid_source_dir}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
