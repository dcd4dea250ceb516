# The levels' rules one at a time: completion with each task left undone, tool gates, locks.
moonpetal_test(game_bath_rules_test SOURCES bath_rules_test.cpp LIBS moonpetal_scenario)
target_compile_definitions(game_bath_rules_test PRIVATE
  MOONPETAL_SCENARIOS="${PROJECT_SOURCE_DIR}/tests/scenarios")
moonpetal_test(game_spa_rules_test SOURCES spa_rules_test.cpp LIBS moonpetal_scenario)
target_compile_definitions(game_spa_rules_test PRIVATE
  MOONPETAL_SCENARIOS="${PROJECT_SOURCE_DIR}/tests/scenarios")
moonpetal_test(game_share_hide_test SOURCES share_hide_test.cpp LIBS moonpetal_scenario engine)
# Voice lines through the playthroughs: one at a time, and the story told to its end.
moonpetal_test(game_voice_lines_test SOURCES voice_lines_test.cpp LIBS moonpetal_scenario moonpetal_asset_manifest)
target_compile_definitions(game_voice_lines_test PRIVATE
  MOONPETAL_SCENARIOS="${PROJECT_SOURCE_DIR}/tests/scenarios"
  MOONPETAL_ASSET_MANIFEST="${PROJECT_SOURCE_DIR}/assets/manifest.txt")
