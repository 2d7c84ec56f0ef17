# Registers each test function of a Qt Test program as its own CTest test, the way
# gtest_discover_tests does for GoogleTest: so that one function can be rerun by name
# (ctest -R 'roster.model_test.unreadableFilesSayWhatTheyAre') and fails on its own line.
#
#   qtest_discover_tests(<target> PREFIX <prefix>
#                        [ENVIRONMENT <VAR=value>...]
#                        [PROPERTIES <property> <value>...]
#                        [DISCOVERY_TIMEOUT <seconds>])
#
# Each function becomes the test <prefix>.<function>, which runs `<target> <function>` (Qt Test
# still runs initTestCase and cleanupTestCase around it). The list of functions comes from the
# program itself: once it is built, QtTestAddTests.cmake runs it with -functions, under the same
# ENVIRONMENT as its tests (a window test needs its platform even to list), and writes the tests
# into a file that CTest includes through the folder's TEST_INCLUDE_FILES. A value in PROPERTIES
# is one list element; ENVIRONMENT takes any number.
#
# A program for another system (Windows, cross-built) is listed and run through the target's
# emulator (Wine), and its ENVIRONMENT is given as Wine passes it on: Wine hands a program no Unix
# variable named QT_*, but passes WINEQT_* as QT_*. Qt's messages go to standard error there too
# (without a console Qt writes them to the debugger), and the offscreen platform, which has no
# fonts of its own on Windows, takes Debian's.

set(_QTEST_ADD_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QtTestAddTests.cmake")

function(qtest_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;DISCOVERY_TIMEOUT" "ENVIRONMENT;PROPERTIES")
  if(NOT arg_PREFIX)
    message(FATAL_ERROR "qtest_discover_tests(${target}): PREFIX is required")
  endif()
  list(LENGTH arg_PROPERTIES property_count)
  math(EXPR odd "${property_count} % 2")
  if(odd)
    message(FATAL_ERROR "qtest_discover_tests(${target}): PROPERTIES takes names and values")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 120)  # under Wine a first run makes the prefix too
  endif()

  if(CMAKE_CROSSCOMPILING AND WIN32)
    list(TRANSFORM arg_ENVIRONMENT REPLACE "^QT_" "WINEQT_")
    list(APPEND arg_ENVIRONMENT WINEQT_FORCE_STDERR_LOGGING=1
         WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/liberation2)
  endif()

  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_qtests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_qtests_include.cmake")
  # Listed again whenever the program or the script that lists it changes.
  add_custom_command(
    OUTPUT "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_EMULATOR=$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>"
            -D "TEST_PREFIX=${arg_PREFIX}"
            -D "TEST_ENVIRONMENT=${arg_ENVIRONMENT}"
            -D "TEST_PROPERTIES=${arg_PROPERTIES}"
            -D "TEST_DISCOVERY_TIMEOUT=${arg_DISCOVERY_TIMEOUT}"
            -D "CTEST_FILE=${tests_file}"
            -P "${_QTEST_ADD_TESTS_SCRIPT}"
    DEPENDS ${target} "${_QTEST_ADD_TESTS_SCRIPT}"
    COMMENT "Listing the test functions of ${target}"
    VERBATIM)
  add_custom_target(${target}_qtests ALL DEPENDS "${tests_file}")

  # Until the program is built and listed, one test says so instead of none.
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${arg_PREFIX}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
