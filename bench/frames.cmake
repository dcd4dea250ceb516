# Frame times without the benchmark library, so that the same program runs natively and in a
# browser (host/web builds it as frame_times.js): the standard frame and the bath with its foam.
add_executable(frame_times ${CMAKE_CURRENT_LIST_DIR}/frame_times.cpp)
target_link_libraries(frame_times PRIVATE moonpetal_game engine)
target_include_directories(frame_times PRIVATE ${PROJECT_SOURCE_DIR}/tests/game ${PROJECT_SOURCE_DIR}/engine/src/render)
target_compile_definitions(frame_times PRIVATE MOONPETAL_RESOURCES="${CMAKE_BINARY_DIR}/resources")
add_dependencies(frame_times moonpetal_assets)
