moonpetal_bench(skeleton_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skeleton_bench.cpp LIBS engine_skeleton)
