# The application manifest (administrator rights) of both programs, read from
# the files: the stub, the uninstaller and the demo setup made from the stub
# by tevo-build. Runs for both targets; the i686 build is the one shipped.
set(manifest_programs $<TARGET_FILE:tevo-stub> ${CMAKE_BINARY_DIR}/uninstall/tevo-uninstall.exe)
if(TEVO_BUILD)
  # A setup for the current user only (uninstall.cmake) asks for no elevation.
  list(APPEND manifest_programs ${CMAKE_BINARY_DIR}/demo/setup.exe
    --as-invoker ${CMAKE_CURRENT_BINARY_DIR}/per_user.exe)
endif()
add_test(NAME program_manifests COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/manifest_check.py ${manifest_programs})
