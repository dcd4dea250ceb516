# A test program compiled here with ThreadSanitizer alone (the other tests carry the address
# sanitizer, which cannot be combined with it): `add_tsan_program(NAME WHAT SOURCES ... INCLUDES
# ... DEPENDS ...)` builds NAME from the sources and runs it as a test that stops at the first race.
function(add_tsan_program name what)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;INCLUDES;DEPENDS")
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
  list(TRANSFORM arg_INCLUDES PREPEND "-I")
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O1 -g -fsanitize=thread -Wall -Wextra -Werror
            ${arg_INCLUDES} -I${PROJECT_SOURCE_DIR}/tests/support ${arg_SOURCES} -o ${program} -pthread
    DEPENDS ${arg_SOURCES} ${arg_DEPENDS} ${PROJECT_SOURCE_DIR}/tests/support/plain_check.h
    COMMENT "Building ${what} with ThreadSanitizer"
    VERBATIM)
  add_custom_target(${name}_program ALL DEPENDS ${program})
  add_test(NAME ${name} COMMAND ${program})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()
