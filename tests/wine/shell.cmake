# End-to-end tests of the installer program: start-up, the step sequence and
# the three dialogs, run under Wine and driven like a person would.
set(shell_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/shell)

# The installed application's stand-in: records how it was started.
tevo_win_program(shell-recorder GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_recorder_main.cpp)

# The app setup installs the recorder as bin\shell-recorder.exe, so its
# package folder is put together in the build tree.
set(shell_app_files ${CMAKE_CURRENT_BINARY_DIR}/shell_app_files)
add_custom_command(OUTPUT ${shell_app_files}/bin/shell-recorder.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${shell_app_files}/bin
  COMMAND ${CMAKE_COMMAND} -E copy ${shell_fixtures}/app/files/readme.txt ${shell_app_files}/readme.txt
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:shell-recorder> ${shell_app_files}/bin/shell-recorder.exe
  DEPENDS shell-recorder ${shell_fixtures}/app/files/readme.txt
  COMMENT "Putting together the shell test application folder")
# In the first block format, which every tEvo installer reads: the other
# setups have the default, the second.
tevo_add_setup(shell_app SCRIPT ${shell_fixtures}/app/script.txt FILES ${shell_app_files}
  LICENSE ${shell_fixtures}/licence.txt DEPENDS ${shell_app_files}/bin/shell-recorder.exe FORMAT 1)
# No "icon=" line: the completion dialog offers nothing to start.
tevo_add_setup(shell_plain SCRIPT ${shell_fixtures}/plain/script.txt
  FILES ${shell_fixtures}/plain/files LICENSE ${shell_fixtures}/licence.txt)
# An application name too long for the default path field.
tevo_add_setup(shell_longname SCRIPT ${shell_fixtures}/longname/script.txt
  FILES ${shell_fixtures}/plain/files LICENSE ${shell_fixtures}/licence.txt)
# No licence node: the setup ends as if the licence were declined.
tevo_add_setup(shell_nolicence SCRIPT ${shell_fixtures}/plain/script.txt
  FILES ${shell_fixtures}/plain/files NO_LICENSE)

# Damaged installers: random bytes as the package, and a real package cut short
# (--unchecked: embed refuses a package that does not load).
if(TEVO_BUILD)
  set(out ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(OUTPUT ${out}/shell_garbage.exe ${out}/shell_cut.exe ${out}/shell_flipped.exe
    COMMAND ${TEVO_BUILD} embed --unchecked --stub $<TARGET_FILE:tevo-stub> ${shell_fixtures}/garbage.pkg
      -o ${out}/shell_garbage.exe
    COMMAND ${TEVO_BUILD} pack --script ${shell_fixtures}/plain/script.txt --files ${shell_fixtures}/plain/files
      --license ${shell_fixtures}/licence.txt --seed 12345 -o ${out}/shell_plain.pkg
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_cut_package.py ${out}/shell_plain.pkg ${out}/shell_cut.pkg
    COMMAND ${TEVO_BUILD} embed --unchecked --stub $<TARGET_FILE:tevo-stub> ${out}/shell_cut.pkg
      -o ${out}/shell_cut.exe
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_flip_package.py ${out}/shell_plain.pkg ${out}/shell_flipped.pkg
    COMMAND ${TEVO_BUILD} embed --unchecked --stub $<TARGET_FILE:tevo-stub> ${out}/shell_flipped.pkg
      -o ${out}/shell_flipped.exe
    DEPENDS tevo-stub ${TEVO_BUILD} ${shell_fixtures}/garbage.pkg shell_plain_setup
      ${CMAKE_CURRENT_LIST_DIR}/shell_cut_package.py ${CMAKE_CURRENT_LIST_DIR}/shell_flip_package.py
    COMMENT "Making damaged setup programs")
  add_custom_target(shell_damaged_setups ALL DEPENDS ${out}/shell_garbage.exe ${out}/shell_cut.exe
    ${out}/shell_flipped.exe)
endif()

foreach(part steps directory choose_dir complete damaged)
  tevo_add_wine_test(wine_shell_${part} TIMEOUT 300
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_${part}.py)
endforeach()

# The shipped 32-bit setup, run once through qemu-i386; skipped when that
# cannot run here or the i686 build (build-win32 beside this one) is missing.
set(TEVO_WIN32_BIN "" CACHE PATH "i686 build whose setup the 32-bit smoke test runs")
set(shell_win32_bin ${TEVO_WIN32_BIN})
if(NOT shell_win32_bin)
  get_filename_component(shell_win32_bin ${CMAKE_BINARY_DIR}/../build-win32 ABSOLUTE)
endif()
tevo_add_wine_test(wine_shell_win32 TIMEOUT 900
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_win32.py ${shell_win32_bin})
if(TEST wine_shell_win32)
  set_tests_properties(wine_shell_win32 PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The compiled dialog templates and icon, read from the stub itself.
if(TARGET tevo-stub)
  add_test(NAME shell_resources
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/shell_resources.py $<TARGET_FILE:tevo-stub>)
endif()
