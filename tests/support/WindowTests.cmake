# Window scenarios: Python scripts that start a program under Xvfb with a private session bus and
# drive it over the accessibility bus (tests/support/atspi_driver.py). Each runs as one ctest test,
# label "unit" (and "window"), with the program path passed as --app.
find_program(DRIVEDESK_XVFB Xvfb)
find_program(DRIVEDESK_DBUS_RUN_SESSION dbus-run-session)
find_program(DRIVEDESK_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(DRIVEDESK_ATSPI_LAUNCHER /usr/libexec/at-spi-bus-launcher)

if(DRIVEDESK_XVFB AND DRIVEDESK_DBUS_RUN_SESSION AND DRIVEDESK_SYSTEM_PYTHON AND EXISTS ${DRIVEDESK_ATSPI_LAUNCHER})
  set(DRIVEDESK_WINDOW_TESTS ON)
else()
  set(DRIVEDESK_WINDOW_TESTS OFF)
  message(WARNING "Window tests skipped: install xvfb, dbus, at-spi2-core and python3-pyatspi (scripts/install-deps.sh)")
endif()

# drivedesk_add_window_test(<name> SCRIPT <file.py> TARGET <program target> [ARGS ...])
function(drivedesk_add_window_test name)
  cmake_parse_arguments(W "" "SCRIPT;TARGET" "ARGS" ${ARGN})
  if(NOT DRIVEDESK_WINDOW_TESTS)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${DRIVEDESK_DBUS_RUN_SESSION} -- ${DRIVEDESK_SYSTEM_PYTHON} ${W_SCRIPT} --app $<TARGET_FILE:${W_TARGET}> ${W_ARGS})
  # One window test at a time: parallel private X servers have handed a display number still held by a
  # server that was ending.
  set_tests_properties(${name} PROPERTIES LABELS "unit;window" TIMEOUT 180 RESOURCE_LOCK x_display)
endfunction()
