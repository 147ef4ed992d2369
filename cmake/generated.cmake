# Files made at build time: the script tables in code page 932, compiled into the game, and
# the default content in data/, with the contact sheet of its pictures.

add_executable(sorvane_lines_gen tools/lines_gen/lines_gen_main.cpp)
set(LINES_CPP ${CMAKE_BINARY_DIR}/generated/scene/lines_data.cpp)
add_custom_command(
  OUTPUT ${LINES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/scene
  COMMAND sorvane_lines_gen ${CMAKE_SOURCE_DIR}/scene/lines.txt ${LINES_CPP}
  DEPENDS sorvane_lines_gen ${CMAKE_SOURCE_DIR}/scene/lines.txt
  COMMENT "Script tables in code page 932"
  VERBATIM)
target_sources(sorvane_game PRIVATE ${LINES_CPP})

find_package(Qt6 REQUIRED COMPONENTS Gui)
file(GLOB CONTENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.cpp)
add_executable(sorvane-content ${CONTENT_SOURCES})
target_link_libraries(sorvane-content PRIVATE sorvane_game sorvane_tpx_writer sorvane_kit Qt6::Gui)

set(CONTENT_DIR ${CMAKE_BINARY_DIR}/data)
set(CONTENT_FILES ${CONTENT_DIR}/grp.tpx ${CONTENT_DIR}/015.wav ${CONTENT_DIR}/KBL2.mid
  ${CONTENT_DIR}/00.mid ${CONTENT_DIR}/01.mid ${CONTENT_DIR}/02.mid ${CONTENT_DIR}/03.mid)
add_custom_command(OUTPUT ${CONTENT_FILES}
  # The generator names the file or folder it could not write and fails the build.
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:sorvane-content> ${CONTENT_DIR}
  DEPENDS sorvane-content
  COMMENT "Generating the default content in data/"
  VERBATIM)
add_custom_target(content ALL DEPENDS ${CONTENT_FILES})

# `make contact-sheet`: every picture as the game shows it, in one PNG in the build folder.
add_custom_target(contact-sheet
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:sorvane-content>
    --contact-sheet ${CMAKE_BINARY_DIR}/contact-sheet.png
  COMMAND ${CMAKE_COMMAND} -E echo "contact sheet: ${CMAKE_BINARY_DIR}/contact-sheet.png"
  DEPENDS sorvane-content
  VERBATIM)
