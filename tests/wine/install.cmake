# End-to-end tests of the install step: files, uninstall log, uninstaller
# copy, Uninstall entry and Start-menu shortcuts, written by real setups.
tevo_win_program(install-tool SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_tool.cpp
  LIBS tevo_core ole32 uuid)
set(install_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/install)
# It carries the real uninstaller: tevo-build takes nothing else for one.
tevo_add_setup(install_demo SCRIPT ${install_fixtures}/demo/script.txt FILES ${install_fixtures}/demo/files
  LICENSE ${install_fixtures}/demo/license.txt UNINSTALLER $<TARGET_FILE:tevo-uninstall>)

foreach(part example cases failures mends)
  tevo_add_wine_test(wine_install_${part} TIMEOUT 300
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/install_${part}.py)
endforeach()
