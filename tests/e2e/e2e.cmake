# End-to-end tests of the real program (tests/e2e/test_*_gl.cpp, with the shared helper_*.cpp):
# each test copies the sample kit and starts an X server of its own and the program there, so
# they need Xvfb, xdotool and ImageMagick but no display of the caller's. They are built after
# the program and the kit and are given their paths; their names start with "e2e_".
file(GLOB vantu_e2e_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/test_*_gl.cpp)
file(GLOB vantu_e2e_helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/helper_*.cpp)
foreach(src ${vantu_e2e_srcs})
  get_filename_component(name ${src} NAME_WE)
  set(target e2e_${name})
  add_executable(${target} ${src} ${vantu_e2e_helpers} ${CMAKE_CURRENT_SOURCE_DIR}/testutil.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE vantu_platform GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    VANTU_TESSIMO="$<TARGET_FILE:tessimo>"
    VANTU_KIT_DIR="${CMAKE_BINARY_DIR}/kit"
    VANTU_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(${target} tessimo kit)
  # The limit only ends a hung test: building the whole kit takes 90 seconds when every core is
  # busy, and each of its waits ends as soon as what it waits for holds.
  gtest_discover_tests(${target} TEST_PREFIX "e2e_" DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS gl TIMEOUT 600)
endforeach()
