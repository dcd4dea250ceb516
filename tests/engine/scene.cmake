# Scene graph, director, transitions, timers and the random source.
moonpetal_test(engine_scene_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_test.cpp
  LIBS engine_scene engine_actions engine_skeleton engine_particles)
