moonpetal_test(skeleton_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skeleton_test.cpp LIBS engine_skeleton)
