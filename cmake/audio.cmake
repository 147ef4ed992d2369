# Audio: benchmark and fuzz targets.
if(TARGET benchmark::benchmark AND EXISTS ${CMAKE_SOURCE_DIR}/bench/audio_bench.cpp)
  add_executable(audio_bench bench/audio_bench.cpp)
  target_link_libraries(audio_bench PRIVATE sorvane_host_headless benchmark::benchmark)
  target_compile_definitions(audio_bench PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()

if(SORVANE_FUZZ)
  foreach(target wave_fuzz midi_fuzz)
    if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp)
      add_executable(${target} fuzz/${target}.cpp)
      target_link_libraries(${target} PRIVATE sorvane_host_headless)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    endif()
  endforeach()
endif()

# The SDL sink, checked against SDL's disk driver in a program of its own: it needs the
# Qt/SDL host library, which the main test program does not link.
add_executable(sdl_audio_check tests/audio/sdl_audio_check.cpp)
target_link_libraries(sdl_audio_check PRIVATE sorvane_host_qt GTest::gtest GTest::gtest_main)
gtest_discover_tests(sdl_audio_check DISCOVERY_TIMEOUT 60)
