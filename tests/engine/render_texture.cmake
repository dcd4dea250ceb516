# Render textures drawn with the scene graph, captures and saved pictures.
moonpetal_test(engine_render_texture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_texture_test.cpp
  LIBS engine_render_texture engine_scene engine_actions
)
