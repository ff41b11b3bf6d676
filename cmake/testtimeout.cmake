# The limits of tests that play games or start processes guard against hangs; they never measure
# speed. On a busy machine TAMSEL_TEST_TIMEOUT_SCALE (a whole number, default 1; scripts/test raises
# it when the load average is above the core count) multiplies every one of them: the CTest limits
# when the tests are configured, the limits inside a run script when it runs.
function(tamsel_test_timeout out seconds)
  set(_scale "$ENV{TAMSEL_TEST_TIMEOUT_SCALE}")
  if(_scale STREQUAL "")
    set(_scale 1)
  elseif(NOT _scale MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "TAMSEL_TEST_TIMEOUT_SCALE must be a whole number above 0, got '${_scale}'")
  endif()
  math(EXPR _seconds "${seconds} * ${_scale}")
  set(${out} ${_seconds} PARENT_SCOPE)
endfunction()
