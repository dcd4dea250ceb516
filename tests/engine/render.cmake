# Pictures, PNG files, the texture cache and the CPU renderer.
moonpetal_test(engine_render_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/png_test.cpp
  LIBS engine_render PNG::PNG ZLIB::ZLIB
)
target_include_directories(engine_render_test PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
# The renderer's vector bodies held against its scalar reference (reaches into the render module).
moonpetal_test(engine_render_paths_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_paths_test.cpp
  LIBS engine_render
)
target_include_directories(engine_render_paths_test PRIVATE ${PROJECT_SOURCE_DIR}/engine/src/render)
