# Pictures, PNG files, the texture cache and the CPU renderer.
moonpetal_test(engine_render_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/png_test.cpp
  LIBS engine_render PNG::PNG ZLIB::ZLIB
)
