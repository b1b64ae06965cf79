# Writes the relink kit of the Windows build: what a user needs to link getid.exe and
# getid-cli.exe again against a Qt of their own (the LGPLv3's terms for a static link).
#
#   cmake -DGETID_BUILD=<cross build folder> -DGETID_KIT=<output .zip> -P cmake/relink-kit.cmake
#
# The link lines are the build's own (ninja's compilation database, response files expanded).
# Every file on them from the build folder keeps its path relative to it; the other files that
# are not Qt's (OpenSSL, the system's zlib) go to thirdparty/; Qt's become $QT/..., QT being
# the install prefix of the Qt to link with. RELINK.txt says how, relink.sh does it.
cmake_minimum_required(VERSION 3.25)

foreach(required GETID_BUILD GETID_KIT)
  if(NOT ${required})
    message(FATAL_ERROR "relink-kit: set ${required}")
  endif()
endforeach()
get_filename_component(build ${GETID_BUILD} ABSOLUTE)
include(${build}/CPackConfig.cmake)
set(kit_name ${CPACK_PACKAGE_FILE_NAME}-relink)

file(STRINGS ${build}/CMakeCache.txt qt_dir_line REGEX "^Qt6_DIR:")
if(NOT qt_dir_line)
  message(FATAL_ERROR "relink-kit: ${build} was configured without Qt, so it has no getid.exe to relink")
endif()
string(REGEX REPLACE "^[^=]*=" "" qt_dir "${qt_dir_line}")
# <prefix>/lib/cmake/Qt6
get_filename_component(qt_prefix ${qt_dir}/../../.. ABSOLUTE)

execute_process(COMMAND ninja -C ${build} -t rules
  OUTPUT_VARIABLE rules COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-query -W -f=\${Package}=\${Version} g++-mingw-w64-x86-64-posix
  OUTPUT_VARIABLE compiler_package ERROR_QUIET)
if(NOT compiler_package)
  set(compiler_package g++-mingw-w64-x86-64-posix)
endif()

set(stage ${build}/relink-kit/${kit_name})
file(REMOVE_RECURSE ${build}/relink-kit)
file(MAKE_DIRECTORY ${stage})

# shell_word(OUT TOKEN): TOKEN as one word of a POSIX shell command.
function(shell_word out token)
  if(token MATCHES "^\\$QT/")
    set(word "\"${token}\"")
  elseif(token MATCHES "^[-A-Za-z0-9_./=,+:@%]+$")
    set(word "${token}")
  else()
    string(REPLACE "'" "'\\''" token "${token}")
    set(word "'${token}'")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# kit_command(OUT TARGET): the link command of TARGET with the kit's paths; copies its files.
function(kit_command out target)
  string(REGEX MATCH "(^|\n)(CXX_EXECUTABLE_LINKER__${target}_[^\n]*)" rule "${rules}")
  if(NOT rule)
    message(FATAL_ERROR "relink-kit: ${build} has no link rule for ${target}")
  endif()
  string(STRIP "${CMAKE_MATCH_2}" rule)
  execute_process(COMMAND ninja -C ${build} -t compdb -x ${rule}
    OUTPUT_VARIABLE compdb COMMAND_ERROR_IS_FATAL ANY)
  string(JSON command GET "${compdb}" 0 command)
  string(JSON output GET "${compdb}" 0 output)
  # ": && <link> && :"; a target with steps after the link would have more after the second &&.
  string(REGEX REPLACE "^: && " "" command "${command}")
  string(REGEX REPLACE " && :$" "" command "${command}")
  if(command MATCHES " && ")
    message(FATAL_ERROR "relink-kit: the link of ${target} runs more than the linker: ${command}")
  endif()
  separate_arguments(tokens UNIX_COMMAND "${command}")

  list(POP_FRONT tokens compiler)
  get_filename_component(compiler ${compiler} NAME)
  set(words ${compiler})
  set(after_o NO)
  foreach(token IN LISTS tokens)
    set(word "${token}")
    if(after_o OR token MATCHES "^-")
      # options, and the output, stay as they are
    elseif(IS_ABSOLUTE "${token}")
      string(REPLACE "/./" "/" path "${token}")
      cmake_path(IS_PREFIX qt_prefix "${path}" NORMALIZE in_qt)
      cmake_path(IS_PREFIX build "${path}" NORMALIZE in_build)
      if(in_qt)
        file(RELATIVE_PATH rel ${qt_prefix} ${path})
        set(word "$QT/${rel}")
      elseif(in_build)
        file(RELATIVE_PATH word ${build} ${path})
        file(COPY_FILE ${path} ${stage}/${word} ONLY_IF_DIFFERENT)
      else()
        get_filename_component(name ${path} NAME)
        set(word thirdparty/${name})
        if(EXISTS ${stage}/${word})
          file(SHA256 ${path} new_sum)
          file(SHA256 ${stage}/${word} old_sum)
          if(NOT new_sum STREQUAL old_sum)
            message(FATAL_ERROR "relink-kit: two different libraries named ${name}")
          endif()
        endif()
        file(MAKE_DIRECTORY ${stage}/thirdparty)
        file(COPY_FILE ${path} ${stage}/${word} ONLY_IF_DIFFERENT)
      endif()
    elseif(EXISTS ${build}/${token})
      get_filename_component(dir ${stage}/${token} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(COPY_FILE ${build}/${token} ${stage}/${token} ONLY_IF_DIFFERENT)
    else()
      message(FATAL_ERROR "relink-kit: ${target} links ${token}, which is not in ${build}")
    endif()
    set(after_o NO)
    if(token STREQUAL "-o")
      set(after_o YES)
      get_filename_component(dir ${stage}/${output} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
    endif()
    shell_word(word "${word}")
    list(APPEND words "${word}")
  endforeach()
  list(JOIN words " " line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

kit_command(getid_line getid)
kit_command(cli_line getid-cli)

file(WRITE ${stage}/relink.sh "#!/bin/sh
# Links getid.exe and getid-cli.exe again from this kit; see RELINK.txt.
set -e
cd \"$(dirname \"$0\")\"
QT=\${QT:-${qt_prefix}}
if [ ! -f \"$QT/lib/libQt6Core.a\" ]; then
  echo \"relink.sh: set QT to the install prefix of a static Qt 6 for mingw-w64 (no $QT/lib/libQt6Core.a)\" >&2
  exit 1
fi
${getid_line}
${cli_line}
echo \"relink.sh: app/getid.exe and cli/getid-cli.exe linked\"
")
file(CHMOD ${stage}/relink.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(WRITE ${stage}/RELINK.txt "Relinking getid ${CPACK_PACKAGE_VERSION} for Windows (x64) with another Qt

getid.exe contains Qt 6.4.2, linked statically, under the GNU LGPL version 3 (see
licenses/ in the program's folder). This kit lets you link it with a Qt of your own, for
instance one you changed: it holds getid's own object files and static libraries, exactly as
the released programs were linked from them, and the other libraries they link (OpenSSL,
zlib, libspng).

You need
  - the compiler the release was built with: MinGW-w64 GCC for x86_64-w64-mingw32 with
    POSIX threads, Debian 12's ${compiler_package};
  - a static build of Qt 6.4 for that compiler (-DBUILD_SHARED_LIBS=OFF
    -DFEATURE_static_runtime=ON) with the Core, Gui and Widgets modules, the windows
    platform plugin, the windowsvista style and the gif, ico and jpeg image plugins.
    QT below is its install prefix.

Then, in this folder, run relink.sh (QT=/path/to/qt sh relink.sh), or the same commands:

  QT=/path/to/qt
  ${getid_line}
  ${cli_line}

getid-cli.exe contains no Qt; its command is here for completeness.
The release's Qt was at QT=${qt_prefix}.
")

file(REMOVE ${GETID_KIT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${GETID_KIT} --format=zip ${kit_name}
  WORKING_DIRECTORY ${build}/relink-kit COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${build}/relink-kit)
message(STATUS "relink-kit: ${GETID_KIT}")
