# QR text -> image -> PNG bytes, ours against libqrencode with libspng.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
add_executable(getid-bench-qr ${CMAKE_CURRENT_LIST_DIR}/qr_bench.cpp)
target_link_libraries(getid-bench-qr PRIVATE
  getid_bench_support getid_core_qr getid_core_text PkgConfig::QRENCODE PkgConfig::SPNG)
