# The screen's additions: the whole-frame benchmark.
if(benchmark_FOUND)
  add_executable(screen_bench bench/screen_bench.cpp)
  target_link_libraries(screen_bench PRIVATE sorvane_host_headless benchmark::benchmark)
endif()
