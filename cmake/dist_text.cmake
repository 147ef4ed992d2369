# The AppStream metadata and the Debian copyright file, made from their templates in dist/.
# The home page and the screenshot are written only when SORVANE_HOMEPAGE is set: a template
# line that holds nothing but an empty @NAME@ is left out. install.cmake includes this file;
# the install test runs it as a script (cmake -D... -P) to make them with a home page too.
#   in:  SORVANE_SOURCE_DIR, DIST_DIR, SORVANE_HOMEPAGE, SORVANE_APPSTREAM_ID, SORVANE_MAINTAINER,
#        PROJECT_VERSION
#   out: DIST_DIR/sorvane.metainfo.xml, DIST_DIR/copyright

function(sorvane_dist_text template output)
  file(READ ${template} text)
  foreach(name IN LISTS ARGN)
    if("${${name}}" STREQUAL "")
      string(REPLACE "@${name}@\n" "" text "${text}")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()

set(SORVANE_METAINFO_HOMEPAGE "")
set(SORVANE_METAINFO_SCREENSHOTS "")
set(SORVANE_COPYRIGHT_SOURCE "")
if(NOT "${SORVANE_HOMEPAGE}" STREQUAL "")
  string(REPLACE "&" "&amp;" xml_homepage "${SORVANE_HOMEPAGE}")
  string(REPLACE "<" "&lt;" xml_homepage "${xml_homepage}")
  string(REGEX REPLACE "/+$" "" xml_base "${xml_homepage}")
  set(SORVANE_METAINFO_HOMEPAGE "  <url type=\"homepage\">${xml_homepage}</url>")
  string(JOIN "\n" SORVANE_METAINFO_SCREENSHOTS
    "  <screenshots>"
    "    <screenshot type=\"default\">"
    "      <caption>The night scene</caption>"
    "      <image type=\"source\" width=\"300\" height=\"300\">${xml_base}/docs/scene.png</image>"
    "    </screenshot>"
    "  </screenshots>")
  set(SORVANE_COPYRIGHT_SOURCE "Source: ${SORVANE_HOMEPAGE}")
endif()

sorvane_dist_text(${SORVANE_SOURCE_DIR}/dist/sorvane.metainfo.xml.in ${DIST_DIR}/sorvane.metainfo.xml
  SORVANE_METAINFO_HOMEPAGE SORVANE_METAINFO_SCREENSHOTS)
sorvane_dist_text(${SORVANE_SOURCE_DIR}/dist/debian/copyright.in ${DIST_DIR}/copyright
  SORVANE_COPYRIGHT_SOURCE)
