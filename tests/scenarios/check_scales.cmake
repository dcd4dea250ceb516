# Plays one script at content scale 1 and at scale 2 and checks that the trace is the same line
# for line (every point, box, size and saved file in design units) while the screenshot the script
# ends with has the drawn size: 768 x 1024 at scale 1, 1536 x 2048 at scale 2.
#   cmake -DEXE=... -DSCRIPT=... -P check_scales.cmake
get_filename_component(name ${SCRIPT} NAME_WE)
file(READ ${SCRIPT} text)
set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.scales.script)
file(WRITE ${script} "${text}\nscreenshot ${name}.scales.png\n")
foreach(scale 1 2)
  set(data ${CMAKE_CURRENT_BINARY_DIR}/${name}.scale${scale}.data)
  file(REMOVE_RECURSE ${data})
  execute_process(
    COMMAND ${EXE} --script ${script} --scale ${scale} --data-dir ${data} --trace ${name}.scale${scale}.jsonl
    RESULT_VARIABLE status
    ERROR_VARIABLE errors
    TIMEOUT 120)
  if(NOT status STREQUAL 0)
    message(FATAL_ERROR "${SCRIPT} at scale ${scale}: exit status ${status}\n${errors}")
  endif()
  # The PNG header's width and height, big-endian, bytes 16 to 23.
  file(READ ${name}.scales.png header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 w)
  string(SUBSTRING ${header} 8 8 h)
  math(EXPR width "0x${w}")
  math(EXPR height "0x${h}")
  math(EXPR expected_w "768 * ${scale}")
  math(EXPR expected_h "1024 * ${scale}")
  if(NOT width EQUAL expected_w OR NOT height EQUAL expected_h)
    message(FATAL_ERROR "${SCRIPT} at scale ${scale}: screenshot ${width} x ${height}, expected ${expected_w} x ${expected_h}")
  endif()
  file(STRINGS ${name}.scale${scale}.jsonl trace${scale})
endforeach()
list(LENGTH trace1 lines)
if(lines LESS 100)
  message(FATAL_ERROR "${SCRIPT}: only ${lines} trace lines at scale 1")
endif()
if(NOT "${trace1}" STREQUAL "${trace2}")
  foreach(line IN LISTS trace1)
    list(POP_FRONT trace2 other)
    if(NOT line STREQUAL other)
      message(FATAL_ERROR "${SCRIPT}: the traces part at\n  scale 1: ${line}\n  scale 2: ${other}")
    endif()
  endforeach()
  message(FATAL_ERROR "${SCRIPT}: the trace at scale 2 is longer")
endif()
