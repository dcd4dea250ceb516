# The placeholder content against the game's code and the engine's loaders.
set(_asset_libs moonpetal_asset_manifest engine_render)
set(_asset_defs MOONPETAL_GAME_SOURCES="${CMAKE_SOURCE_DIR}/game"
                MOONPETAL_ASSET_MANIFEST="${CMAKE_SOURCE_DIR}/assets/manifest.txt"
                MOONPETAL_RESOURCE_DIR="${CMAKE_BINARY_DIR}/resources")
if(TARGET engine_particles)
  list(APPEND _asset_libs engine_particles)
  list(APPEND _asset_defs MOONPETAL_HAVE_PARTICLES=1)
endif()
if(TARGET engine_skeleton)
  list(APPEND _asset_libs engine_skeleton)
  list(APPEND _asset_defs MOONPETAL_HAVE_SKELETON=1)
endif()
moonpetal_test(game_assets_test SOURCES assets_test.cpp LIBS ${_asset_libs} PkgConfig::PLIST)
target_compile_definitions(game_assets_test PRIVATE ${_asset_defs})
add_dependencies(game_assets_test moonpetal_assets)
