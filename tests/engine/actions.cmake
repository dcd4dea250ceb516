# Interval, instant, composite and eased actions, and frame animations.
moonpetal_test(engine_actions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/actions_test.cpp
  LIBS engine_actions)
