# Runner scripts played by build/moonpetal itself, checked by their exit status and their trace.

# The spa robot: from launch through the story and the level screen into the spa, all eighteen
# tasks, then the celebration: the phase burst's chime and the final voice line.
moonpetal_script_test(spa_playthrough.script 0 TRACE
  "\"ev\":\"scene\",\"class\":\"Spa_View\""
  "\"ev\":\"effect\",\"file\":\"particle 2\\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\""
  "\"ev\":\"effect\",\"file\":\"I AM LOOKING MUCH BETTER NOW \\.mp3\",\"id\":[0-9]+,\"loop\":false,\"op\":\"play\"")
