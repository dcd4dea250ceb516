# The dress-up level and the dressed character, played through the runner in-process.
moonpetal_test(game_dressup_test SOURCES dressup_test.cpp LIBS moonpetal_scenario)
