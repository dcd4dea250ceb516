# Runs build/moonpetal on one script, as a user would, and checks the outcome.
#   cmake -DEXE=... -DSCRIPT=... -DSTATUS=0 [-DERROR=regex] [-DTRACE=regex;regex...] -P check_script.cmake
# The trace is written to a file beside the test's working folder and searched line by line.
get_filename_component(name ${SCRIPT} NAME_WE)
set(trace_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.trace.jsonl)
execute_process(
  COMMAND ${EXE} --script ${SCRIPT} --trace ${trace_file}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors
  TIMEOUT 120)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "${SCRIPT}: exit status ${status}, expected ${STATUS}\n${errors}")
endif()
if(DEFINED ERROR AND NOT errors MATCHES "${ERROR}")
  message(FATAL_ERROR "${SCRIPT}: standard error does not match '${ERROR}':\n${errors}")
endif()
if(DEFINED TRACE)
  file(READ ${trace_file} trace)
  foreach(pattern IN LISTS TRACE)
    if(NOT trace MATCHES "${pattern}")
      message(FATAL_ERROR "${SCRIPT}: the trace has no line matching '${pattern}'")
    endif()
  endforeach()
endif()
