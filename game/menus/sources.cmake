# The screens around the levels and the settings panel every level carries (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  menus/main_screen.cpp
  menus/level_screen.cpp
  menus/setting_panel.cpp
)
