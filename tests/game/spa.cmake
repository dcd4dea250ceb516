# The spa level: the robot's playthrough (a runner script in tests/scenarios), the paint surface's
# pixels and the tools' edge cases, all played in-process through the runner.
moonpetal_test(game_spa_test SOURCES spa_test.cpp LIBS moonpetal_scenario)
target_compile_definitions(game_spa_test PRIVATE MOONPETAL_SCENARIOS="${PROJECT_SOURCE_DIR}/tests/scenarios")
