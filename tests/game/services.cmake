moonpetal_test(game_services_test SOURCES services_test.cpp LIBS moonpetal_game engine)
