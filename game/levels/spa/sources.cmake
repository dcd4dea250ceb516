# The spa level (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  levels/spa/spa_view.cpp
  levels/spa/spa_tools.cpp
  levels/spa/spa_paint_wash.cpp
)
