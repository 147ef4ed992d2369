# The director's additions: the script tables turned into code page 932 at build time,
# and the simulator.

add_executable(sorvane_lines_gen scene/lines_gen_main.cpp)
set(_director_lines_cpp ${CMAKE_BINARY_DIR}/generated/scene/lines_data.cpp)
add_custom_command(
  OUTPUT ${_director_lines_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/scene
  COMMAND sorvane_lines_gen ${CMAKE_SOURCE_DIR}/scene/lines.txt ${_director_lines_cpp}
  DEPENDS sorvane_lines_gen ${CMAKE_SOURCE_DIR}/scene/lines.txt
  COMMENT "Script tables in code page 932"
  VERBATIM)
target_sources(sorvane_game PRIVATE ${_director_lines_cpp})

# The simulator's option parsing and output writers, shared with the tests.
add_library(sorvane_sim_support STATIC tools/sim/sim_options.cpp tools/sim/sim_output.cpp
  tools/sim/sim_game.cpp)
target_link_libraries(sorvane_sim_support PUBLIC sorvane_game sorvane_host_headless ZLIB::ZLIB)
target_link_libraries(sorvane_tests PRIVATE sorvane_sim_support)

add_executable(sorvane-sim tools/sim/sim_main.cpp)
target_link_libraries(sorvane-sim PRIVATE sorvane_sim_support)
# The end-to-end tests run the simulator itself, in the build folder with its data/.
add_dependencies(sorvane_tests sorvane-sim)
target_compile_definitions(sorvane_tests PRIVATE SORVANE_SIM="$<TARGET_FILE:sorvane-sim>")
# The director's test fixture, a support file of the scene tests.
target_sources(sorvane_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/scene/director_fixture.cpp)

# The director's benchmark: frames per second of the title and of the running scene.
if(benchmark_FOUND)
  add_executable(scene_bench bench/scene_bench.cpp)
  target_link_libraries(scene_bench PRIVATE sorvane_sim_support benchmark::benchmark)
  target_compile_definitions(scene_bench PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()
