# The pictures part: the archive tool, the benchmark and the fuzz target.

add_executable(sorvane-tpx tools/tpx/tpx_main.cpp)
target_link_libraries(sorvane-tpx PRIVATE sorvane_game)

# The rasteriser's inner loops are built for speed whatever the build type.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/ddraw/raster.cpp
  ${CMAKE_SOURCE_DIR}/platform/ddraw/raster_span.cpp PROPERTIES COMPILE_OPTIONS "-O3")

if(TARGET benchmark::benchmark)
  add_executable(picture_bench bench/picture_bench.cpp)
  target_link_libraries(picture_bench PRIVATE sorvane_host_headless benchmark::benchmark)
endif()

if(SORVANE_FUZZ)
  add_executable(picture_fuzz fuzz/picture_fuzz.cpp)
  target_link_libraries(picture_fuzz PRIVATE sorvane_game)
  target_link_options(picture_fuzz PRIVATE -fsanitize=fuzzer)
endif()
