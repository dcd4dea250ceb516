# Frame time of the dress-up level: building it, and frames of the busiest moments drawn in full.
moonpetal_bench(dressup_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dressup_bench.cpp
  LIBS moonpetal_game engine)
target_include_directories(dressup_bench PRIVATE ${PROJECT_SOURCE_DIR}/game ${PROJECT_SOURCE_DIR}/tests/game)
target_compile_definitions(dressup_bench PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(dressup_bench moonpetal_assets)
