# Touch and back-key delivery, menus.
moonpetal_test(engine_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  LIBS engine_scene)
