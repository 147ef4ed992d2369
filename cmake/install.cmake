# The desktop files (icons, launcher, desktop entry, AppStream metadata, manual pages), the
# installation in Debian's layout for games, and the Debian package (`make package`).
#   $prefix/games/sorvane                    the launcher, which starts the game by its data
#   $prefix/lib/games/sorvane/sorvane        the program
#   $prefix/share/games/sorvane/data/        the default content
#   $prefix/bin/sorvane-sim, sorvane-tpx     the tools

# Names under the reserved "example" domain are no one's: older build folders may hold such
# placeholders in their cache, and they give way to the defaults.
if(SORVANE_HOMEPAGE MATCHES "^[a-z]+://([^/]*\\.)?example(/|$)")
  unset(SORVANE_HOMEPAGE CACHE)
endif()
if(SORVANE_APPSTREAM_ID MATCHES "^example\\.")
  unset(SORVANE_APPSTREAM_ID CACHE)
endif()
# No home page yet: the metadata, the copyright file and the package name none unless one is
# given here or in the environment when the build is configured.
set(SORVANE_HOMEPAGE "$ENV{SORVANE_HOMEPAGE}" CACHE STRING "The project's home on the web (none when empty)")
set(SORVANE_APPSTREAM_ID "org.sorvane.Sorvane" CACHE STRING "The AppStream component id (reverse DNS)")
if(SORVANE_MAINTAINER MATCHES "\\.example>$")
  unset(SORVANE_MAINTAINER CACHE)
endif()
# A package is signed by whoever builds it, as Debian's own tools do: DEBFULLNAME and DEBEMAIL,
# else the building user at this host.
if(DEFINED ENV{DEBEMAIL})
  set(maintainer_mail "$ENV{DEBEMAIL}")
else()
  cmake_host_system_information(RESULT maintainer_host QUERY FQDN)
  set(maintainer_user "$ENV{USER}")
  if(NOT maintainer_user)
    execute_process(COMMAND id -un OUTPUT_VARIABLE maintainer_user OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(maintainer_mail "${maintainer_user}@${maintainer_host}")
endif()
if(DEFINED ENV{DEBFULLNAME})
  set(maintainer_name "$ENV{DEBFULLNAME}")
else()
  set(maintainer_name "Sorvane")
endif()
set(SORVANE_MAINTAINER "${maintainer_name} <${maintainer_mail}>" CACHE STRING "Who the package comes from")

set(GAME_DIR lib/games/sorvane)
set(DATA_PARENT_DIR share/games/sorvane)
set(DATA_PARENT "${CMAKE_INSTALL_PREFIX}/${DATA_PARENT_DIR}")
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)

# The icons, drawn at each size by the content generator.
set(ICON_SIZES 16 24 32 48 64 128 256)
set(ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_FILES)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${ICON_DIR}/hicolor/${size}x${size}/apps/sorvane.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:sorvane-content> --icons ${ICON_DIR}
  DEPENDS sorvane-content
  COMMENT "Drawing the icons"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${ICON_FILES})

# The largest icon goes into the program for its window.
qt_add_resources(sorvane sorvane_icon PREFIX /sorvane BASE ${ICON_DIR}/hicolor/256x256/apps
  FILES ${ICON_DIR}/hicolor/256x256/apps/sorvane.png)

# The launcher finds the program and the data from its own place in $prefix/games, so that
# an installation under DESTDIR or a moved prefix still runs.
configure_file(dist/sorvane.in ${DIST_DIR}/sorvane @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(SORVANE_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(cmake/dist_text.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  dist/sorvane.metainfo.xml.in dist/debian/copyright.in)

# Manual pages and the changelog, compressed as Debian keeps them (no name or time inside).
set(GZIPPED)
foreach(page sorvane.6 sorvane-sim.1 sorvane-tpx.1)
  configure_file(dist/man/${page} ${DIST_DIR}/${page} @ONLY)
  list(APPEND GZIPPED ${page})
endforeach()
configure_file(dist/debian/changelog.in ${DIST_DIR}/changelog @ONLY)
list(APPEND GZIPPED changelog)
set(GZIPPED_FILES)
foreach(name ${GZIPPED})
  add_custom_command(OUTPUT ${DIST_DIR}/${name}.gz
    COMMAND gzip -9nf -k ${name}
    DEPENDS ${DIST_DIR}/${name}
    WORKING_DIRECTORY ${DIST_DIR}
    VERBATIM)
  list(APPEND GZIPPED_FILES ${DIST_DIR}/${name}.gz)
endforeach()
add_custom_target(dist-files ALL DEPENDS ${GZIPPED_FILES})

install(TARGETS sorvane RUNTIME DESTINATION ${GAME_DIR})
install(TARGETS sorvane-sim sorvane-tpx RUNTIME DESTINATION bin)
install(PROGRAMS ${DIST_DIR}/sorvane DESTINATION games)
install(FILES ${CONTENT_FILES} DESTINATION ${DATA_PARENT_DIR}/data)
install(FILES dist/sorvane.desktop DESTINATION share/applications)
install(FILES ${DIST_DIR}/sorvane.metainfo.xml DESTINATION share/metainfo)
foreach(size ${ICON_SIZES})
  install(FILES ${ICON_DIR}/hicolor/${size}x${size}/apps/sorvane.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${DIST_DIR}/sorvane.6.gz DESTINATION share/man/man6)
install(FILES ${DIST_DIR}/sorvane-sim.1.gz ${DIST_DIR}/sorvane-tpx.1.gz DESTINATION share/man/man1)
install(FILES ${DIST_DIR}/changelog.gz ${DIST_DIR}/copyright DESTINATION share/doc/sorvane)
install(FILES dist/debian/lintian-overrides DESTINATION share/lintian/overrides RENAME sorvane)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${SORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small ambient night scene with music")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Sorvane is a small ambient game for a 300 by 300 window. After a start-up"
  "dialog that reports the machine's facts and a short title sequence, a night"
  "scene runs by itself: visions fade in with a sound and two lines of Japanese"
  "text, red whispers pass, a rare typewriter line appears, and MIDI music"
  "changes every 16 to 45 seconds."
  ""
  "The package also holds sorvane-sim, the game on a virtual clock without a"
  "window, and sorvane-tpx, a tool for the game's picture archives.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT SORVANE_HOMEPAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SORVANE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the game needs beside its libraries: its Japanese font, a General MIDI soundfont at
# /usr/share/sounds/sf2/default-GM.sf2 (any package that provides sf2-soundfont-gm, as
# timgm6mb-soundfont and fluid-soundfont-gm both do), and Qt's Wayland platform.
# The two libraries the program opens at their first use are not found by shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libfluidsynth3, libsdl2-2.0-0, fonts-ipafont-gothic, timgm6mb-soundfont | sf2-soundfont-gm, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(NOT BUILD_TESTING)
  return()
endif()
# The installation, in a scratch folder: its tree, the validators, and the launcher.
add_test(NAME install_tree_and_launcher
  COMMAND ${CMAKE_SOURCE_DIR}/tests/install/check-install ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND}
    ${CMAKE_SOURCE_DIR})
set_tests_properties(install_tree_and_launcher PROPERTIES ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")

# The Qt tests read the icons.
add_dependencies(sorvane_qt_tests icons)
