# Pictures, PNG files, the texture cache and the CPU renderer.
moonpetal_test(engine_render_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/png_test.cpp
  LIBS engine_render PNG::PNG ZLIB::ZLIB
)
target_include_directories(engine_render_test PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
# The renderer's vector bodies held against its scalar reference, and its bands on a worker pool
# against drawing at once (reaches into the render module).
moonpetal_test(engine_render_paths_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/render_paths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render_bands_test.cpp
  LIBS engine_render
)
target_include_directories(engine_render_paths_test PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
# The worker pool the renderer draws its bands on, under ThreadSanitizer: a small program of its
# own, compiled here with that sanitizer alone (the other tests carry the address sanitizer, which
# cannot be combined with it).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT EMSCRIPTEN AND NOT CMAKE_CROSSCOMPILING)
  set(_pool_test ${CMAKE_CURRENT_BINARY_DIR}/worker_pool_tsan_test)
  set(_render_src ${PROJECT_SOURCE_DIR}/engine/src/render)
  add_custom_command(OUTPUT ${_pool_test}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O1 -g -fsanitize=thread -Wall -Wextra -Werror
            -I${PROJECT_SOURCE_DIR}/engine/include -I${_render_src}
            ${CMAKE_CURRENT_LIST_DIR}/worker_pool_tsan_test.cpp ${_render_src}/worker_pool.cpp -o ${_pool_test} -pthread
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/worker_pool_tsan_test.cpp ${_render_src}/worker_pool.cpp
            ${PROJECT_SOURCE_DIR}/engine/include/engine/worker_pool.h ${_render_src}/draw_list.h
    COMMENT "Building the worker pool test with ThreadSanitizer"
    VERBATIM)
  add_custom_target(worker_pool_tsan_test_program ALL DEPENDS ${_pool_test})
  add_test(NAME worker_pool_tsan_test COMMAND ${_pool_test})
  set_tests_properties(worker_pool_tsan_test PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()
