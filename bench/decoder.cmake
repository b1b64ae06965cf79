# The node-information decoder against Boost.JSON on the same 64 KiB body.
add_executable(getid-bench-decoder ${CMAKE_CURRENT_LIST_DIR}/decoder_bench.cpp)
target_link_libraries(getid-bench-decoder PRIVATE
  getid_bench_support getid_bench_boost_json getid_device_proto)
