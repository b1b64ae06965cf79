# Batches through getid-cli inside a network namespace: 256 slow fake devices, a silent /24, and
# a /16 of answering devices against the libcurl multi-interface baseline.
find_package(CURL REQUIRED)
add_executable(getid-bench-curl-multi ${CMAKE_CURRENT_LIST_DIR}/curl_multi_batch.cpp)
target_include_directories(getid-bench-curl-multi PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(getid-bench-curl-multi PRIVATE getid_bench_boost_json CURL::libcurl)

add_executable(getid-bench-batch ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp)
target_link_libraries(getid-bench-batch PRIVATE
  getid_bench_support getid_bench_process getid_fake_device)
add_dependencies(getid-bench-batch getid-cli getid-bench-curl-multi)
