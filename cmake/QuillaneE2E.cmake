# quillane_e2e_test(NAME n SCRIPT file [ENVIRONMENT "A=1;B=2"] [COST seconds])
# A Node test file run in its own session bus; the test starts its own Xvfb and the rest. Each
# holds two of CTest's job slots: an engine, its web process and the display under one test are
# about two cores' work, and more of them at once than the machine has cores starves their timers.
# The time limit leaves room for a loaded machine; a test that hangs still ends.
# COST is what CTest orders a run by before it has measured the tests (a new build directory, as on
# the CI): the long tests first and the short ones filling the slots at the end, rather than a
# one-minute test started last with the other slots idle. 30 puts every shell test before the unit
# tests (their cost 0); the longest name more.
function(quillane_e2e_test)
  cmake_parse_arguments(ARG "" "NAME;SCRIPT;COST" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 30)
  endif()
  add_test(NAME ${ARG_NAME}
           COMMAND dbus-run-session -- ${NODE_EXECUTABLE} --test --test-reporter=spec ${ARG_SCRIPT}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" TIMEOUT 600 LABELS e2e PROCESSORS 2 COST ${ARG_COST})
endfunction()
