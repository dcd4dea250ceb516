# The flower bath's frame with its foam: idle, 1,500 blobs on screen, and after rinsing.
moonpetal_bench(bath_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bath_bench.cpp
  LIBS moonpetal_game engine)
target_include_directories(bath_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/game)
target_compile_definitions(bath_bench PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(bath_bench moonpetal_assets)
