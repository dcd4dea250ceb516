# The spa level's frame with its soap bubbles: none, 500 on the face, and 5000 made.
moonpetal_bench(spa_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spa_bench.cpp
  LIBS moonpetal_game engine)
target_include_directories(spa_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game)
target_compile_definitions(spa_bench PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(spa_bench moonpetal_assets)
