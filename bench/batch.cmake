# A batch of 256 slow fake devices through getid-cli, inside a network namespace.
add_executable(getid-bench-batch ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp)
target_link_libraries(getid-bench-batch PRIVATE
  getid_bench_support getid_bench_process getid_fake_device)
add_dependencies(getid-bench-batch getid-cli)
