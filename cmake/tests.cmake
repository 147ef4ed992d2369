# The tests, under CTest: built and registered only with BUILD_TESTING on.
include(GoogleTest)
include(cmake/test_displays.cmake)

# Tests: every tests/**/*_test.cpp runs over the headless host, but tests/**/qt_*_test.cpp,
# which need Qt itself and run over the Qt host on its offscreen platform. The programs on
# real hosts (SDL's disk driver, a Wayland compositor) are checks of their own below.
file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS tests/*_test.cpp)
list(FILTER TEST_SOURCES EXCLUDE REGEX "/qt_[^/]*_test\\.cpp$|/tests/process/")
add_executable(sorvane_tests ${TEST_SOURCES} tests/test_main.cpp tests/scene/director_fixture.cpp)
target_link_libraries(sorvane_tests PRIVATE sorvane_game sorvane_host_headless sorvane_sim_support
  sorvane_tpx_writer sorvane_kit GTest::gtest GTest::gmock)
# The content and end-to-end tests read the generated data/, run the generator again into a
# scratch folder, and run the simulator itself.
add_dependencies(sorvane_tests content sorvane-sim)
target_compile_definitions(sorvane_tests PRIVATE SORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}" SORVANE_CONTENT_PROGRAM="$<TARGET_FILE:sorvane-content>"
  SORVANE_SIM="$<TARGET_FILE:sorvane-sim>")
gtest_discover_tests(sorvane_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")

file(GLOB_RECURSE QT_TEST_SOURCES CONFIGURE_DEPENDS tests/qt_*_test.cpp)
add_executable(sorvane_qt_tests ${QT_TEST_SOURCES} tests/platform/host/qt_application.cpp)
target_link_libraries(sorvane_qt_tests PRIVATE sorvane_game sorvane_host_qt GTest::gtest GTest::gmock)
target_compile_definitions(sorvane_qt_tests PRIVATE SORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
# On the offscreen platform at the desktop scales of 100 % and 200 %, and the scaling tests
# at a fractional 150 %.
gtest_discover_tests(sorvane_qt_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-QtScaleTest.AFractional*")
gtest_discover_tests(sorvane_qt_tests DISCOVERY_TIMEOUT 60 TEST_SUFFIX ".at2x" EXTRA_ARGS --scale=2
  TEST_FILTER "-QtScaleTest.AFractional*")
gtest_discover_tests(sorvane_qt_tests DISCOVERY_TIMEOUT 60 TEST_SUFFIX ".at1.5x" EXTRA_ARGS --scale=1.5
  TEST_FILTER "QtScaleTest.*")

# The program on Wayland under weston's headless compositor; reported as skipped where
# weston or Qt's Wayland plugin is missing.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(sorvane_wayland_tests tests/platform/host/wayland_check.cpp)
target_link_libraries(sorvane_wayland_tests PRIVATE sorvane_game sorvane_host_qt Qt6::Test GTest::gtest GTest::gtest_main)
target_compile_definitions(sorvane_wayland_tests PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(sorvane_wayland_tests content)
gtest_discover_tests(sorvane_wayland_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
  ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")

# The SDL sink, checked against SDL's disk driver in a program of its own: it needs the
# Qt/SDL host library, which the main test program does not link.
add_executable(sdl_audio_check tests/platform/host/sdl_audio_check.cpp)
target_link_libraries(sdl_audio_check PRIVATE sorvane_game sorvane_host_qt GTest::gtest GTest::gtest_main)
gtest_discover_tests(sdl_audio_check DISCOVERY_TIMEOUT 60)

# Game folders include only our own platform headers.
add_test(NAME game_folders_include_no_host_library
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-includes ${CMAKE_SOURCE_DIR})

# The plain C++ span loops, which processors without SSE2 run, against the same rules.
add_executable(sorvane_plain_span_tests platform/raster/span.cpp
  tests/platform/ddraw/raster_span_test.cpp)
target_include_directories(sorvane_plain_span_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(sorvane_plain_span_tests PRIVATE RASTER_PLAIN_SPANS)
target_link_libraries(sorvane_plain_span_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(sorvane_plain_span_tests TEST_PREFIX "PlainSpans." DISCOVERY_TIMEOUT 60)
# The whole device over the plain loops against the reference: this object's loops stand in
# for those of the game library, which the linker then leaves out.
add_executable(sorvane_plain_raster_tests platform/raster/span.cpp tests/platform/raster/reference_test.cpp)
target_compile_definitions(sorvane_plain_raster_tests PRIVATE RASTER_PLAIN_SPANS SORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(sorvane_plain_raster_tests PRIVATE sorvane_game GTest::gtest GTest::gtest_main)
gtest_discover_tests(sorvane_plain_raster_tests TEST_PREFIX "PlainSpans." DISCOVERY_TIMEOUT 60)


# Real processes: the game on the headless host and the program itself on a virtual X
# server, sent signals, robbed of their display, started against a blocked lock.
add_executable(sorvane-headless-game tests/process/headless_game_main.cpp)
target_link_libraries(sorvane-headless-game PRIVATE sorvane_game sorvane_host_headless)
file(GLOB_RECURSE PROCESS_TEST_SOURCES CONFIGURE_DEPENDS tests/process/*_test.cpp)
add_executable(sorvane_process_tests ${PROCESS_TEST_SOURCES} tests/process/child.cpp tests/process/xserver.cpp
  tests/process/x_client.cpp)
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb-xtest)
target_link_libraries(sorvane_process_tests PRIVATE sorvane_game sorvane_host_qt PkgConfig::XCB_XTEST GTest::gtest GTest::gmock
  GTest::gtest_main)
add_dependencies(sorvane_process_tests sorvane sorvane-headless-game sorvane-sim content)
target_compile_definitions(sorvane_process_tests PRIVATE SORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}"
  SORVANE_PROGRAM="$<TARGET_FILE:sorvane>" SORVANE_HEADLESS_GAME="$<TARGET_FILE:sorvane-headless-game>"
  SORVANE_SIM="$<TARGET_FILE:sorvane-sim>")
# No test writes into the user's cache folder (the main test program makes its own). The suites
# that start X servers take a display each from CTest; a suite missing here still runs, on a
# display it finds free itself.
set(X_PROCESS_TESTS "XServerTest.*:ProgramTest.*:*/ProgramSignalTest.*:*/ProgramLostDisplayTest.*:ProgramStreamsTest.*:*/PictureTest.*")
gtest_discover_tests(sorvane_process_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "${X_PROCESS_TESTS}"
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
  ${SORVANE_X_DISPLAY_RESOURCE})
gtest_discover_tests(sorvane_process_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-${X_PROCESS_TESTS}"
  PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")

# The Qt host on a virtual X server started by the test program itself.
add_executable(sorvane_x11_tests tests/platform/host/x11_check.cpp tests/process/xserver.cpp)
target_link_libraries(sorvane_x11_tests PRIVATE sorvane_game sorvane_host_qt GTest::gtest GTest::gtest_main)
gtest_discover_tests(sorvane_x11_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
  "SDL_AUDIODRIVER=dummy;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache" ${SORVANE_X_DISPLAY_RESOURCE})
