# Builds, for the mingw-w64 cross build, the libraries that Debian ships no mingw build of, and
# installs them into one prefix with the pkg-config files and CMake packages that the project's
# own lookups expect (spng, qrcodegencpp, GTest). Boost is header-only here: the prefix gets a
# link to the system's headers, since the cross compiler does not search /usr/include.
#
#   cmake -DGETID_WINDOWS_SOURCES=<folder of scripts/fetch-windows-sources>
#         -DGETID_WINDOWS_PREFIX=<prefix> -P cmake/windows-deps.cmake
#
# A second run with the same inputs does nothing.
cmake_minimum_required(VERSION 3.25)

foreach(required GETID_WINDOWS_SOURCES GETID_WINDOWS_PREFIX)
  if(NOT ${required})
    message(FATAL_ERROR "windows-deps: set ${required}")
  endif()
endforeach()

set(prefix ${GETID_WINDOWS_PREFIX})
set(work ${prefix}-work)
set(toolchain ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(triple x86_64-w64-mingw32)
set(spng_version 0.7.3)
set(qrcodegen_version 1.8.0)
set(googletest_source /usr/src/googletest)

# What the prefix was made from: a change of any of these rebuilds it.
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} script_sum)
file(SHA256 ${toolchain} toolchain_sum)
file(READ ${googletest_source}/googletest/cmake/internal_utils.cmake googletest_marker)
string(SHA256 googletest_sum "${googletest_marker}")
set(stamp_content "${script_sum} ${toolchain_sum} ${googletest_sum} ${spng_version} ${qrcodegen_version}")
set(stamp ${prefix}/.complete)
if(EXISTS ${stamp})
  file(READ ${stamp} previous)
  if(previous STREQUAL stamp_content)
    return()
  endif()
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "windows-deps: failed (${result}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE ${prefix} ${work})
file(MAKE_DIRECTORY ${prefix}/include ${prefix}/lib/pkgconfig ${work})

# Boost: the system's headers, and only them.
file(CREATE_LINK /usr/include/boost ${prefix}/include/boost SYMBOLIC)

message(STATUS "windows-deps: libspng ${spng_version}")
file(ARCHIVE_EXTRACT INPUT ${GETID_WINDOWS_SOURCES}/libspng_${spng_version}.orig.tar.gz DESTINATION ${work})
set(spng_dir ${work}/libspng-${spng_version}/spng)
# SPNG_STATIC: without it spng.h declares the functions as DLL imports.
run(${triple}-gcc-posix -O2 -DSPNG_STATIC -D_WIN32_WINNT=0x0A00 -c ${spng_dir}/spng.c -o ${work}/spng.o)
run(${triple}-ar rcs ${prefix}/lib/libspng.a ${work}/spng.o)
file(COPY ${spng_dir}/spng.h DESTINATION ${prefix}/include)
# Static zlib beside it, so that the pkg-config lookup of -lz cannot pick the DLL import library.
file(CREATE_LINK /usr/${triple}/lib/libz.a ${prefix}/lib/libz.a SYMBOLIC)
file(WRITE ${prefix}/lib/pkgconfig/spng.pc "prefix=${prefix}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: spng
Description: PNG decoding and encoding library (static, mingw-w64)
Version: ${spng_version}
Libs: -L\${libdir} -lspng -lz
Cflags: -I\${includedir} -DSPNG_STATIC
")

message(STATUS "windows-deps: qrcodegen ${qrcodegen_version}")
file(ARCHIVE_EXTRACT INPUT ${GETID_WINDOWS_SOURCES}/qr-code-generator_${qrcodegen_version}.orig.tar.gz DESTINATION ${work})
set(qrcodegen_dir ${work}/QR-Code-generator-${qrcodegen_version}/cpp)
run(${triple}-g++-posix -O2 -std=c++17 -c ${qrcodegen_dir}/qrcodegen.cpp -o ${work}/qrcodegen.o)
run(${triple}-ar rcs ${prefix}/lib/libqrcodegencpp.a ${work}/qrcodegen.o)
# The same header path as Debian's libqrcodegencpp-dev: <qrcodegen/qrcodegen.hpp>.
file(COPY ${qrcodegen_dir}/qrcodegen.hpp DESTINATION ${prefix}/include/qrcodegen)
file(WRITE ${prefix}/lib/pkgconfig/qrcodegencpp.pc "prefix=${prefix}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: qrcodegencpp
Description: QR Code generator library in C++ (static, mingw-w64)
Version: ${qrcodegen_version}
Libs: -L\${libdir} -lqrcodegencpp
Cflags: -I\${includedir}
")

message(STATUS "windows-deps: GoogleTest from ${googletest_source}")
# Win32 threads inside GoogleTest: the winpthreads flavour would need the same macro in every
# test program, which the installed package does not pass on.
run(${CMAKE_COMMAND} -S ${googletest_source} -B ${work}/googletest -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DGETID_WINDOWS_PREFIX=${prefix}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${prefix}
    -Dgtest_disable_pthreads=ON -DBUILD_GMOCK=ON)
run(${CMAKE_COMMAND} --build ${work}/googletest)
run(${CMAKE_COMMAND} --install ${work}/googletest)

file(REMOVE_RECURSE ${work})
file(WRITE ${stamp} "${stamp_content}")
