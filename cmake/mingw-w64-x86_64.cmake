# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model). The programs are
# linked statically, so that they run under wine, or on Windows, without DLLs beside them; test
# programs run through scripts/wine-run in a wine prefix of the build folder's own.
#
# GETID_WINDOWS_PREFIX names the folder that cmake/windows-deps.cmake filled with the libraries
# Debian has no mingw build of (libspng, qrcodegen, GoogleTest) and with the Boost headers. The
# build with the window runs through the static Qt's bin/qt-cmake, which reads this file as its
# chain-loaded toolchain (QT_CHAINLOAD_TOOLCHAIN_FILE).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

if(NOT GETID_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set GETID_WINDOWS_PREFIX to the folder that cmake/windows-deps.cmake filled")
endif()
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GETID_WINDOWS_PREFIX)

# GETID_WINDOWS_OPENSSL, when set, names the static OpenSSL of scripts/build-windows-libs.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GETID_WINDOWS_OPENSSL)
list(APPEND CMAKE_FIND_ROOT_PATH ${GETID_WINDOWS_PREFIX})
if(GETID_WINDOWS_OPENSSL)
  list(APPEND CMAKE_FIND_ROOT_PATH ${GETID_WINDOWS_OPENSSL})
  set(OPENSSL_ROOT_DIR ${GETID_WINDOWS_OPENSSL})
  set(OPENSSL_USE_STATIC_LIBS TRUE)
endif()
set(ZLIB_USE_STATIC_LIBS ON)
set(ENV{PKG_CONFIG_LIBDIR} ${GETID_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Windows 10 and later; Boost.Asio wants the target version stated.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Release programs without symbols: a quarter of the size to download.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

get_filename_component(_getid_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_getid_source_dir}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
