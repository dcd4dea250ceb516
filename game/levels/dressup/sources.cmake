# The dress-up level and the dressed character the photo level shares (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  levels/dressup/dress_up_view.cpp
  levels/dressup/dress_up_wardrobe.cpp
  levels/dressup/dressed_character.cpp
  levels/dressup/wardrobe_catalog.cpp
)
