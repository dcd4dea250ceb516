# The makeup level's frame: idle, and while a lipstick rubs the lips every frame; and the save of
# its painted pictures when the level is left.
moonpetal_bench(makeup_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/makeup_bench.cpp
  LIBS moonpetal_game engine)
# The level rig of the tests, and the renderer's kernel paths (an internal header).
target_include_directories(makeup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game ${PROJECT_SOURCE_DIR}/engine/src/render)
target_compile_definitions(makeup_bench PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(makeup_bench moonpetal_assets)
