# Level 5, the photo shoot (paths relative to game/).
list(APPEND MOONPETAL_GAME_SOURCES
  levels/photo/view_6_camara.cpp
  levels/photo/photo_choosers.cpp
  levels/photo/photo_capture.cpp
)
