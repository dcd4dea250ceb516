# The placeholder content against the game's code and the engine's loaders.
moonpetal_test(game_assets_test SOURCES assets_test.cpp
  LIBS moonpetal_asset_manifest engine_render engine_particles engine_skeleton PkgConfig::PLIST)
target_compile_definitions(game_assets_test PRIVATE
  MOONPETAL_GAME_SOURCES="${CMAKE_SOURCE_DIR}/game"
  MOONPETAL_ASSET_MANIFEST="${CMAKE_SOURCE_DIR}/assets/manifest.txt"
  MOONPETAL_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources")
target_include_directories(game_assets_test PRIVATE ${CMAKE_SOURCE_DIR}/game)
add_dependencies(game_assets_test moonpetal_assets)

# The generated sounds as the desktop mixer decodes them.
if(MOONPETAL_DESKTOP)
  moonpetal_test(game_sounds_test SOURCES sounds_test.cpp
    LIBS moonpetal_asset_manifest PkgConfig::SDL2)
  target_compile_definitions(game_sounds_test PRIVATE
    MOONPETAL_ASSET_MANIFEST="${CMAKE_SOURCE_DIR}/assets/manifest.txt"
    MOONPETAL_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources")
  add_dependencies(game_sounds_test moonpetal_assets)
endif()
