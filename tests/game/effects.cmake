moonpetal_test(game_effects_test SOURCES effects_test.cpp LIBS moonpetal_game engine)
