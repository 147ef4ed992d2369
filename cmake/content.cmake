# The default content: a generator program and the data/ folder it writes at build time.
find_package(Qt6 REQUIRED COMPONENTS Gui)

file(GLOB CONTENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.cpp)
add_executable(sorvane-content ${CONTENT_SOURCES})
target_link_libraries(sorvane-content PRIVATE sorvane_game Qt6::Gui)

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

# The content tests read the generated data/ and run the generator again into a scratch folder.
add_dependencies(sorvane_tests content)
target_compile_definitions(sorvane_tests PRIVATE SORVANE_CONTENT_PROGRAM="$<TARGET_FILE:sorvane-content>")
