# Setups made from UTF-8 names and texts: the builder converts them to the
# installer's code page (1252), so they install under the right names and
# the accented title is painted as written.
set(encoding_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/encoding)
tevo_add_setup(encoding_utf8 SCRIPT ${encoding_fixtures}/script.txt FILES ${encoding_fixtures}/files
  LICENSE ${encoding_fixtures}/licence.txt)
tevo_add_setup(encoding_plain SCRIPT ${encoding_fixtures}/plain.txt FILES ${encoding_fixtures}/files
  LICENSE ${encoding_fixtures}/licence.txt)
tevo_add_wine_test(wine_encoding TIMEOUT 300 COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/encoding_test.py)
