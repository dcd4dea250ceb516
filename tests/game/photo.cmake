# The photo level: the robot's playthrough (a runner script in tests/scenarios), the saved photo's
# pixels and the edge cases of the choosers, effects, back key and share, played in-process.
moonpetal_test(game_photo_test SOURCES photo_test.cpp LIBS moonpetal_scenario)
target_compile_definitions(game_photo_test PRIVATE MOONPETAL_SCENARIOS="${PROJECT_SOURCE_DIR}/tests/scenarios")
