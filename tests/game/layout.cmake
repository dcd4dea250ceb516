# Where the controls of every screen and level page are drawn, played through the runner.
moonpetal_test(game_layout_test SOURCES layout_test.cpp LIBS moonpetal_scenario engine)
