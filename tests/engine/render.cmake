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
# The worker pool the renderer draws its bands on, under ThreadSanitizer.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT EMSCRIPTEN AND NOT CMAKE_CROSSCOMPILING)
  set(_render_src ${PROJECT_SOURCE_DIR}/engine/src/render)
  add_tsan_program(worker_pool_tsan_test "the worker pool test"
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker_pool_tsan_test.cpp ${_render_src}/worker_pool.cpp
    INCLUDES ${PROJECT_SOURCE_DIR}/engine/include ${_render_src}
    DEPENDS ${PROJECT_SOURCE_DIR}/engine/include/engine/worker_pool.h ${_render_src}/draw_list.h)
endif()
