# A real 64-bit program from the benchmark corpus, installed and run; skipped
# where the corpus has not been fetched.
tevo_add_wine_test(wine_corpus_program TIMEOUT 900
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/corpus_program.py)
if(TEST wine_corpus_program)
  set_tests_properties(wine_corpus_program PROPERTIES SKIP_RETURN_CODE 77)
endif()
