# Run by qtest_discover_tests (QtTestDiscovery.cmake) once a Qt Test program is built:
#   cmake -D TEST_EXECUTABLE=... -D TEST_EMULATOR=... -D TEST_PREFIX=... -D TEST_ENVIRONMENT=...
#         -D TEST_PROPERTIES=... -D TEST_DISCOVERY_TIMEOUT=... -D CTEST_FILE=... -P QtTestAddTests.cmake
# Asks the program for its test functions (-functions prints one "name()" a line) and writes
# CTEST_FILE: one add_test and its properties per function, in the program's order. A program
# for another system runs through TEST_EMULATOR (a command and its arguments), empty otherwise.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env ${TEST_ENVIRONMENT} ${TEST_EMULATOR} "${TEST_EXECUTABLE}" -functions
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT})
if(NOT result EQUAL 0)
  message(FATAL_ERROR
    "Listing the test functions of ${TEST_EXECUTABLE} failed (${result}):\n${output}${errors}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(functions)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    list(APPEND functions "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT functions)
  message(FATAL_ERROR "${TEST_EXECUTABLE} -functions listed no test function:\n${output}${errors}")
endif()

# Bracket arguments keep every name and value as it is, whatever characters it holds. A function
# that skips (QSKIP: a file system this machine cannot mount, say) shows as skipped, not passed.
set(properties " SKIP_REGULAR_EXPRESSION [==[SKIP   : ]==]")
if(TEST_ENVIRONMENT)
  string(APPEND properties " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]")
endif()
list(LENGTH TEST_PROPERTIES property_count)
if(property_count GREATER 0)
  math(EXPR last "${property_count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR next "${i} + 1")
    list(GET TEST_PROPERTIES ${i} property)
    list(GET TEST_PROPERTIES ${next} value)
    string(APPEND properties " ${property} [==[${value}]==]")
  endforeach()
endif()

set(command "")
foreach(word IN LISTS TEST_EMULATOR ITEMS "${TEST_EXECUTABLE}")
  string(APPEND command " [==[${word}]==]")
endforeach()
set(content "")
foreach(function IN LISTS functions)
  set(name "${TEST_PREFIX}.${function}")
  string(APPEND content "add_test([==[${name}]==]${command} [==[${function}]==])\n")
  string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
