# The X displays the tests may start servers on, as a CTest resource: CTest hands each test
# that needs one a display of its own (CTEST_RESOURCE_GROUP_0_X_DISPLAY), and a test waits
# while all are in use. The range is SORVANE_TEST_DISPLAYS ("FIRST-LAST") when configured,
# 90-119 otherwise.
set(SORVANE_TEST_DISPLAYS_RANGE "$ENV{SORVANE_TEST_DISPLAYS}")
if(NOT SORVANE_TEST_DISPLAYS_RANGE MATCHES "^([0-9]+)-([0-9]+)$")
  if(NOT SORVANE_TEST_DISPLAYS_RANGE STREQUAL "")
    message(WARNING "SORVANE_TEST_DISPLAYS=${SORVANE_TEST_DISPLAYS_RANGE} is not FIRST-LAST: using 90-119")
  endif()
  set(SORVANE_TEST_DISPLAYS_RANGE "90-119")
  string(REGEX MATCH "^([0-9]+)-([0-9]+)$" _ "${SORVANE_TEST_DISPLAYS_RANGE}")
endif()
set(_first ${CMAKE_MATCH_1})
set(_last ${CMAKE_MATCH_2})
if(_last LESS _first)
  message(FATAL_ERROR "SORVANE_TEST_DISPLAYS=${SORVANE_TEST_DISPLAYS_RANGE}: the last display comes before the first")
endif()
set(_ids "")
foreach(n RANGE ${_first} ${_last})
  list(APPEND _ids "{\"id\": \"${n}\"}")
endforeach()
list(JOIN _ids ", " _ids)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/test-displays.json"
  CONTENT "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"x_display\": [${_ids}]}]}\n")
# Read by ctest run in the build folder, `make test` included, without an option of its own.
set(CTEST_RESOURCE_SPEC_FILE "${CMAKE_BINARY_DIR}/test-displays.json")
# For the tests that start an X server of their own.
set(SORVANE_X_DISPLAY_RESOURCE RESOURCE_GROUPS "x_display:1")
