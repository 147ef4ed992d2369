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

file(GLOB _director_sim_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/sim/*.cpp)
if(_director_sim_sources)
  add_executable(sorvane-sim ${_director_sim_sources})
  target_link_libraries(sorvane-sim PRIVATE sorvane_game sorvane_host_headless ZLIB::ZLIB)
  # The end-to-end tests run the simulator itself.
  add_dependencies(sorvane_tests sorvane-sim)
  target_compile_definitions(sorvane_tests PRIVATE SORVANE_SIM="$<TARGET_FILE:sorvane-sim>")
endif()
