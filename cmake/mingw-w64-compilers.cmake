# The mingw-w64 compilers for 64-bit Windows (Debian's posix thread model, for std::thread) and
# the target's own sysroot as the only place to find libraries and headers. Used alone to build
# the static Qt for Windows, and by mingw-w64-x86_64.cmake for the project itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GETID_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GETID_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GETID_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GETID_MINGW_TRIPLE}-windres)
# CMake does not derive the binutils' prefix from a compiler name ending in "-posix".
set(CMAKE_AR /usr/bin/${GETID_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${GETID_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Never the build machine's /usr/include or /usr/lib.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${GETID_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
