# gon_add_test(NAME name SOURCES src... [LIBS lib...] [DEFINITIONS def...] [INCLUDES dir...]
#              [CLI] [QT_TEST test] [TEST_PREFIX prefix] [PROPERTIES prop value...])
#
# Builds the test program `name` from SOURCES and registers its tests with CTest.
# - GoogleTest programs (the default) link gtest_main; each test case becomes a CTest test,
#   listed when the tests run (so a build never runs the program), named TEST_PREFIX + case.
# - QT_TEST test: a Qt Test program (it has its own main); the whole program is the one CTest
#   test `test`.
# - CLI: the program runs the companion; it gets its path as GON_CLI_PATH, and building the
#   test builds the companion first.
# - PROPERTIES: CTest properties for every registered test (ENVIRONMENT, FIXTURES_REQUIRED...).
# Every test program builds with the project's warnings as errors.
include_guard(GLOBAL)
include(GoogleTest)

function(gon_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "CLI" "NAME;QT_TEST;TEST_PREFIX"
                        "SOURCES;LIBS;DEFINITIONS;INCLUDES;PROPERTIES")
  if(NOT arg_NAME OR NOT arg_SOURCES)
    message(FATAL_ERROR "gon_add_test needs NAME and SOURCES")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gon_add_test(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  if(arg_CLI AND WIN32)
    # They start the companion through POSIX processes; under wine tools/cross-test.sh
    # compares the companion's output instead.
    message(STATUS "Windows build: ${arg_NAME} left out (it starts the companion)")
    return()
  endif()

  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBS} gon_warnings)
  target_compile_definitions(${arg_NAME} PRIVATE ${arg_DEFINITIONS})
  target_include_directories(${arg_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${arg_INCLUDES})
  if(NOT arg_QT_TEST)
    target_link_libraries(${arg_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(arg_CLI)
    target_compile_definitions(${arg_NAME} PRIVATE GON_CLI_PATH="$<TARGET_FILE:gon65537-cli>")
    add_dependencies(${arg_NAME} gon65537-cli)
    if(CMAKE_CROSSCOMPILING)
      # Under qemu-user a test cannot start the target's companion (only the build machine's
      # programs); tools/cross-test.sh compares the companion's output instead.
      message(STATUS "Cross build: ${arg_NAME} built, not registered (it starts the companion)")
      return()
    endif()
  endif()

  if(arg_QT_TEST)
    add_test(NAME ${arg_QT_TEST} COMMAND ${arg_NAME})
    if(arg_PROPERTIES)
      set_tests_properties(${arg_QT_TEST} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    set(extra)
    if(arg_TEST_PREFIX)
      list(APPEND extra TEST_PREFIX ${arg_TEST_PREFIX})
    endif()
    if(arg_PROPERTIES)
      list(APPEND extra PROPERTIES ${arg_PROPERTIES})
    endif()
    if(CMAKE_CROSSCOMPILING)
      # Listing the tests under qemu or wine on a busy machine can take longer than the 5 s
      # that CMake allows by default.
      list(APPEND extra DISCOVERY_TIMEOUT 120)
    endif()
    gtest_discover_tests(${arg_NAME} DISCOVERY_MODE PRE_TEST ${extra})
  endif()
endfunction()
