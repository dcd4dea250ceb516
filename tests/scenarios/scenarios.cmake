# Runner scripts played by build/moonpetal itself, checked by their exit status and their trace.

# The spa robot: from launch through the story and the level screen into the spa, all eighteen
# tasks, then the celebration: the phase burst's chime and the final voice line.
moonpetal_script_test(spa_playthrough.script 0 TRACE
  "\"ev\":\"scene\",\"class\":\"Spa_View\""
  "\"ev\":\"effect\",\"file\":\"particle 2\\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\""
  "\"ev\":\"effect\",\"file\":\"I AM LOOKING MUCH BETTER NOW \\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\"")

# The bath robot: from launch through the story, the level screen and the loading screen into the
# bath, every page, then the celebration's final voice line and phase burst.
moonpetal_script_test(bath_playthrough.script 0 TRACE
  "\"ev\":\"scene\",\"class\":\"Flower_Bath\""
  "\"ev\":\"effect\",\"file\":\"particle 2\\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\""
  "\"ev\":\"effect\",\"file\":\"I AM FEELING VERY GOOD NOW\\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\"")

# The photo robot: from launch to the photo level's celebration.
moonpetal_script_test(photo_playthrough.script 0 TRACE
  "\"ev\":\"effect\",\"file\":\"particle 2\\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\""
  "\"ev\":\"effect\",\"file\":\"HAD A GREAT TIME \\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\"")
