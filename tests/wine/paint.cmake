# Background painting under Wine: the fonts the mapper picks, and screenshots
# of the setup's window at several screen sizes.
# Only the 64-bit build runs Wine tests: the shipped 32-bit build skips the
# probe and the test setups.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  return()
endif()
tevo_win_program(paint-probe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_probe.cpp ${CMAKE_SOURCE_DIR}/shell/paint_background_win.cpp
    ${CMAKE_SOURCE_DIR}/shell/setup_state_win.cpp
  LIBS tevo_core gdi32 user32)

# One setup per title: the title comes from the package's script. The licence
# dialog stays open over the picture while it is photographed.
set(paint_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/paint)
foreach(case title empty_title ampersand_title plain_title long_title)
  tevo_add_setup(paint_${case} SCRIPT ${paint_fixtures}/${case}.txt FILES ${paint_fixtures}/files
    LICENSE ${paint_fixtures}/licence.txt)
endforeach()

# The fonts first: a missing "Arial" or "Symbol" is reported by name here.
tevo_add_wine_test(paint_fonts COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/paint_fonts.py)
# Screenshots (PNG) land in the build tree's screenshots/ folder.
foreach(screen 800x600 1024x768 1280x1024)
  tevo_add_wine_test(paint_screens_${screen} TIMEOUT 300
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/paint_screens.py ${screen})
endforeach()
