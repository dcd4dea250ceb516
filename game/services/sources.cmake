# Services beside the host bridge (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES services/screen_capture.cpp)
