# Frame time of the photo level: building it, its busiest frame drawn in full, taking a photo.
moonpetal_bench(photo_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo_bench.cpp
  LIBS moonpetal_game engine)
target_include_directories(photo_bench PRIVATE ${PROJECT_SOURCE_DIR}/game ${PROJECT_SOURCE_DIR}/tests/game)
target_compile_definitions(photo_bench PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(photo_bench moonpetal_assets)
