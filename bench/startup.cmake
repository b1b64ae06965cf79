# Start-up to the first painted window and resident memory: the window against a bare Qt window.
if(GETID_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(getid-bench-bare-window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(getid-bench-bare-window PRIVATE Qt6::Widgets)

  add_executable(getid-bench-startup ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(getid-bench-startup PRIVATE getid_bench_support getid_bench_process)
  add_dependencies(getid-bench-startup getid getid-bench-bare-window)
endif()
