# The QR code library as vcpkg installs it: a CMake package, without pkg-config file, and the
# header at the top of the include folder. A one-line header gives it the path that Debian's
# package uses (<qrcodegen/qrcodegen.hpp>), and the target the name the pkg-config lookup gives.
find_package(unofficial-nayuki-qr-code-generator CONFIG REQUIRED)
set(_getid_qrcodegen_shim ${CMAKE_BINARY_DIR}/generated/qrcodegen-shim)
file(WRITE ${_getid_qrcodegen_shim}/qrcodegen/qrcodegen.hpp "#pragma once\n#include <qrcodegen.hpp>\n")
add_library(PkgConfig::QRCODEGEN INTERFACE IMPORTED)
target_include_directories(PkgConfig::QRCODEGEN INTERFACE ${_getid_qrcodegen_shim})
target_link_libraries(PkgConfig::QRCODEGEN
  INTERFACE unofficial::nayuki-qr-code-generator::nayuki-qr-code-generator)
