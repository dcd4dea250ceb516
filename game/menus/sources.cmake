# The screens around the levels and the settings panel every level carries (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  menus/main_screen.cpp
  menus/level_screen.cpp
  menus/setting_panel.cpp
)
# The story introduction, and the localised texts and banner scaling it and the host rely on.
list(APPEND MOONPETAL_GAME_SOURCES
  menus/story_view.cpp
  menus/story_pages.cpp
  services/multi_language.cpp
  services/banner_scaling.cpp
)
