# Scene graph frame costs.
moonpetal_bench(scene_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp
  LIBS engine_actions engine_scene)
