# 32- and 64-bit products side by side on one machine; the 32-bit setup runs
# through qemu from the i686 build the 32-bit smoke test uses (shell.cmake).
tevo_add_wine_test(wine_mixed_bitness TIMEOUT 1500
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/mixed_bitness.py ${shell_win32_bin})
if(TEST wine_mixed_bitness)
  set_tests_properties(wine_mixed_bitness PROPERTIES SKIP_RETURN_CODE 77)
endif()
