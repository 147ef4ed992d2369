# Fuzz targets for the readers of the game's file formats and for the rasteriser against its
# reference (clang, libFuzzer, ASan, UBSan).
if(NOT SORVANE_FUZZ)
  return()
endif()

foreach(target picture_fuzz wave_fuzz midi_fuzz raster_fuzz soundfont_fuzz)
  add_executable(${target} fuzz/${target}.cpp)
  target_link_libraries(${target} PRIVATE sorvane_game sorvane_host_headless)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
