# The audio engine, its recording backend and sound durations; the SDL_mixer backend on SDL's
# dummy audio driver (no sound card needed) when it is built.
moonpetal_test(engine_audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp
  LIBS engine_audio)
if(MOONPETAL_DESKTOP)
  moonpetal_test(engine_audio_sdl_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_sdl_test.cpp
    LIBS engine_audio_sdl PkgConfig::SDL2)
endif()
