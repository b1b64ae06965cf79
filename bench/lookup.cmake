# One lookup against the fake device on loopback: our client against libcurl.
find_package(CURL REQUIRED)
add_executable(getid-bench-lookup ${CMAKE_CURRENT_LIST_DIR}/lookup_bench.cpp)
target_link_libraries(getid-bench-lookup PRIVATE
  getid_bench_support getid_bench_boost_json getid_device getid_fake_device CURL::libcurl)
