# The makeup level, played through the runner.
moonpetal_test(game_makeup_test SOURCES makeup_test.cpp LIBS moonpetal_scenario)
