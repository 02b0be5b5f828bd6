# End-to-end tests of the uninstaller: real setups install, and the product is
# removed the way a user's system does it, through Wine's own control-panel
# program (`uninstaller --list`, `uninstaller --remove`) or the entry's
# UninstallString run as Windows runs it.
# The twelve-record example package, carrying the real uninstaller.
set(uninstall_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/install/demo)
tevo_add_setup(uninstall_example SCRIPT ${uninstall_fixtures}/script.txt FILES ${uninstall_fixtures}/files
  LICENSE ${uninstall_fixtures}/license.txt UNINSTALLER $<TARGET_FILE:tevo-uninstall>)

# For the current user only (scope=user), with the same files.
tevo_add_setup(per_user SCRIPT ${CMAKE_CURRENT_LIST_DIR}/fixtures/peruser/script.txt
  FILES ${uninstall_fixtures}/files LICENSE ${uninstall_fixtures}/license.txt
  UNINSTALLER $<TARGET_FILE:tevo-uninstall>)

foreach(part roundtrip safety upgrade per_user)
  tevo_add_wine_test(wine_uninstall_${part} TIMEOUT 600
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/uninstall_${part}.py)
endforeach()
