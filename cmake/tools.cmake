# The command-line tools: the picture archive tool and the simulator; and the kit of
# file-image writers that the tools, the content generator, the tests and the benchmarks share.

add_library(sorvane_kit STATIC tools/kit/bmp.cpp)
target_include_directories(sorvane_kit PUBLIC ${CMAKE_SOURCE_DIR})

add_library(sorvane_tpx_writer STATIC tools/tpx/tpx_writer.cpp)
target_include_directories(sorvane_tpx_writer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sorvane_tpx_writer PUBLIC ZLIB::ZLIB)

add_executable(sorvane-tpx tools/tpx/tpx_main.cpp tools/tpx/tpx_files.cpp)
target_link_libraries(sorvane-tpx PRIVATE sorvane_game sorvane_tpx_writer sorvane_kit)

# The simulator's option parsing, output writers and game driver, shared with the tests.
add_library(sorvane_sim_support STATIC tools/sim/sim_options.cpp tools/sim/sim_output.cpp
  tools/sim/sim_game.cpp)
target_link_libraries(sorvane_sim_support PUBLIC sorvane_game sorvane_host_headless ZLIB::ZLIB)

add_executable(sorvane-sim tools/sim/sim_main.cpp)
target_link_libraries(sorvane-sim PRIVATE sorvane_sim_support)
