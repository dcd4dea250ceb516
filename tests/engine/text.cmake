moonpetal_test(text_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_test.cpp LIBS engine_text engine_render)
