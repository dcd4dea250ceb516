moonpetal_test(skeleton_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skeleton_test.cpp LIBS engine_skeleton)
# The feature skeletons come from the content generator.
moonpetal_test(skeleton_features_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skeleton_features_test.cpp LIBS engine_skeleton)
target_compile_definitions(skeleton_features_test PRIVATE MOONPETAL_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources")
add_dependencies(skeleton_features_test moonpetal_assets)
moonpetal_test(skeleton_setup_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skeleton_setup_test.cpp LIBS engine_skeleton)
