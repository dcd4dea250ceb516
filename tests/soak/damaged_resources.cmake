# The whole game played on damaged resources: the robot's whole-game script (home, story, every
# level), written on the intact resources, played again by the runner on a copy in which every file
# other than a picture is cut to half its length, emptied, or replaced by a few bytes of text, in
# turn. Pictures stay whole so that the script's taps still find their buttons. The run must reach
# the script's end with no sanitizer report, and say what it could not read.
#   cmake -DSOAK=... -DEXE=... -DRESOURCES=... -DWORK=... -P damaged_resources.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
execute_process(COMMAND ${SOAK} --seed 1 --minutes 1 --script ${WORK}/whole.script
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the robot could not write the whole-game script (${status}):\n${errors}")
endif()

file(COPY ${RESOURCES}/ DESTINATION ${WORK}/resources)
file(GLOB_RECURSE files LIST_DIRECTORIES false ${WORK}/resources/*)
list(SORT files)
set(index 0)
set(damaged 0)
foreach(file IN LISTS files)
  if(file MATCHES "\\.png$")
    continue()
  endif()
  math(EXPR kind "${index} % 3")
  math(EXPR index "${index} + 1")
  if(kind EQUAL 0)
    file(SIZE ${file} size)
    math(EXPR half "${size} / 2")
    execute_process(COMMAND truncate -s ${half} ${file} RESULT_VARIABLE cut)
    if(NOT cut EQUAL 0)
      message(FATAL_ERROR "cannot cut ${file} short")
    endif()
  elseif(kind EQUAL 1)
    file(WRITE ${file} "")
  else()
    file(WRITE ${file} "damaged")
  endif()
  math(EXPR damaged "${damaged} + 1")
endforeach()
if(damaged LESS 100)
  message(FATAL_ERROR "only ${damaged} files to damage: the resources are not the game's")
endif()

execute_process(COMMAND ${EXE} --script ${WORK}/whole.script --assets ${WORK}/resources --data-dir ${WORK}/data
                        --trace ${WORK}/trace.jsonl
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
if(NOT status EQUAL 0 OR errors MATCHES "Sanitizer|runtime error")
  message(FATAL_ERROR "the game on damaged resources ended with status ${status}:\n${errors}")
endif()
# Each kind of resource that could not be read is named in a log line.
foreach(line "particle file \"[^\"]+\": " "texts: [^\n]*MultiLanguage.plist" "skeleton \"[^\"]+\" is unreadable"
             "sound [^\n]*: not a wav, mp3 or ogg file")
  if(NOT errors MATCHES "${line}")
    message(FATAL_ERROR "no log line matches '${line}':\n${errors}")
  endif()
endforeach()
file(READ ${WORK}/trace.jsonl trace)
if(NOT trace MATCHES "\"ev\":\"missing\"")
  message(FATAL_ERROR "the trace names no resource as missing")
endif()
message(STATUS "${damaged} files damaged; the whole game played to its end")
