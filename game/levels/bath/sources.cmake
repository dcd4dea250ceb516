# Level 1, the flower bath (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  levels/bath/flower_bath.cpp
  levels/bath/flower_bath_tools.cpp
)
