# Level 1, the flower bath, played through the runner.
moonpetal_test(game_bath_test SOURCES bath_test.cpp LIBS moonpetal_scenario)
target_compile_definitions(game_bath_test PRIVATE
  MOONPETAL_SCENARIOS="${PROJECT_SOURCE_DIR}/tests/scenarios")
