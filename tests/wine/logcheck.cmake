# The uninstall log must end every record in CR LF, which on Windows comes
# from the C runtime's text mode. This runs the log writer under Wine and
# compares the file with the expected bytes.
tevo_win_program(logcheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/logcheck_main.cpp LIBS tevo_core)
tevo_add_wine_test(wine_uninstall_log_bytes
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/logcheck.sh $<TARGET_FILE:logcheck>
          ${CMAKE_CURRENT_LIST_DIR}/fixtures/logcheck_expected.inf)
