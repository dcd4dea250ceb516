# The makeup level (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  levels/makeup/makeup_view.cpp
  levels/makeup/makeup_choices.cpp
  levels/makeup/makeup_tools.cpp
)
