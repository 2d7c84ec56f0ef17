# Tests whose point is a time (a batch that must land within a bound, a lock held for a few
# seconds while the window is driven) run with no other test beside them: the suites' other
# tests sync thousands of files and start hundreds of processes, which on a machine of many
# cores makes such a test miss its time for no fault of the code.
#   quorvel_run_alone(<test name>...)
# The names are those of tests of this folder, also those that a discovery step defines once
# the test programs are built (GoogleTest's, Qt Test's): the properties are set in a file that
# CTest includes after theirs.
function(quorvel_run_alone)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/run_alone.cmake")
  set(text "")
  foreach(name IN LISTS ARGN)
    string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES RUN_SERIAL ON)\n")
  endforeach()
  file(WRITE "${file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
