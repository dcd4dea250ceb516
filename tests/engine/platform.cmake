# Files, the key-value store and the message box.
moonpetal_test(engine_platform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp
  LIBS engine_platform)
