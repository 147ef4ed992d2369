# Benchmarks: programs that print figures, built with SORVANE_BENCHMARKS on.
if(NOT SORVANE_BENCHMARKS)
  return()
endif()

add_executable(audio_bench bench/audio_bench.cpp)
target_link_libraries(audio_bench PRIVATE sorvane_game sorvane_host_headless benchmark::benchmark)
target_compile_definitions(audio_bench PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")

# pixman is the yardstick of the worst frame, not something the game uses.
if(SORVANE_PIXMAN)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
  add_executable(picture_bench bench/picture_bench.cpp)
  target_link_libraries(picture_bench PRIVATE sorvane_game sorvane_host_headless sorvane_tpx_writer sorvane_kit
    benchmark::benchmark PkgConfig::PIXMAN)
endif()

add_executable(scene_bench bench/scene_bench.cpp)
target_link_libraries(scene_bench PRIVATE sorvane_sim_support benchmark::benchmark)
target_compile_definitions(scene_bench PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")

add_executable(screen_bench bench/screen_bench.cpp)
target_link_libraries(screen_bench PRIVATE sorvane_game sorvane_host_headless sorvane_tpx_writer sorvane_kit
  benchmark::benchmark)

add_executable(load_bench bench/load_bench.cpp)
target_link_libraries(load_bench PRIVATE sorvane_game sorvane_host_headless benchmark::benchmark)
target_compile_definitions(load_bench PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")

# The yardstick of the game's processor time under a display: a Qt loop presenting a
# fixed frame every refresh (bench/cpu_check.sh runs both).
add_executable(present_floor bench/present_floor.cpp)
target_link_libraries(present_floor PRIVATE Qt6::Widgets)

# Start of the program to its start-up dialog on screen, read from the display
# (bench/start_check.sh runs it).
add_executable(dialog_clock bench/dialog_clock.cpp)
target_link_libraries(dialog_clock PRIVATE PkgConfig::XCB)

# The time from a sound's Play to the device, against SDL's dummy driver.
add_executable(audio_latency bench/audio_latency.cpp)
target_link_libraries(audio_latency PRIVATE sorvane_game sorvane_host_qt)
