# What every benchmark program shares: the run recorder and the ratio rows it prints, and the
# fixed heap settings of the in-process microbenchmarks.
add_library(getid_bench_support STATIC ${CMAKE_CURRENT_LIST_DIR}/ratio_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steady_heap.cpp)
target_include_directories(getid_bench_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(getid_bench_support PUBLIC benchmark::benchmark)

# Boost.JSON compiled once, header-only, for the baselines that parse with it.
add_library(getid_bench_boost_json STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_json.cpp)
target_link_libraries(getid_bench_boost_json PUBLIC Boost::headers)

# Starting, waiting for and sizing the programs measured from outside.
add_library(getid_bench_process STATIC ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp)
target_include_directories(getid_bench_process PUBLIC ${CMAKE_CURRENT_LIST_DIR})
