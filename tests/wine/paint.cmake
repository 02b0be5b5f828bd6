# Background painting under Wine: the fonts the mapper picks, and screenshots
# of the setup's window at several screen sizes.
tevo_win_program(paint-probe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_probe.cpp ${CMAKE_SOURCE_DIR}/shell/paint_background_win.cpp
  LIBS tevo_core gdi32 user32)
