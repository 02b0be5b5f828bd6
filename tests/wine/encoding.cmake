# Setups made from UTF-8 names and texts: Unicode setups by default, which
# install under the right names and paint the accented title as written.
set(encoding_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/encoding)
tevo_add_setup(encoding_utf8 SCRIPT ${encoding_fixtures}/script.txt FILES ${encoding_fixtures}/files
  LICENSE ${encoding_fixtures}/licence.txt)
tevo_add_setup(encoding_plain SCRIPT ${encoding_fixtures}/plain.txt FILES ${encoding_fixtures}/files
  LICENSE ${encoding_fixtures}/licence.txt)
tevo_add_wine_test(wine_encoding TIMEOUT 300 COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/encoding_test.py)

# Names from several scripts, one beyond the Basic Multilingual Plane, in a
# Unicode setup; and ANSI setups of code pages 1252 and 932, which record
# theirs. Each installs and uninstalls under Japanese, Polish and C locales.
set(unicode_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/unicode)
tevo_add_setup(unicode_names SCRIPT ${unicode_fixtures}/script.txt FILES ${unicode_fixtures}/files
  LICENSE ${unicode_fixtures}/licence.txt UNINSTALLER $<TARGET_FILE:tevo-uninstall>)
tevo_add_setup(ansi_cp1252 SCRIPT ${encoding_fixtures}/script.txt FILES ${encoding_fixtures}/files
  LICENSE ${encoding_fixtures}/licence.txt UNINSTALLER $<TARGET_FILE:tevo-uninstall>
  EXTRA_ARGS --codepage 1252)
set(cp932_fixtures ${CMAKE_CURRENT_LIST_DIR}/fixtures/cp932)
tevo_add_setup(ansi_cp932 SCRIPT ${cp932_fixtures}/script.txt FILES ${cp932_fixtures}/files
  LICENSE ${cp932_fixtures}/licence.txt UNINSTALLER $<TARGET_FILE:tevo-uninstall>
  EXTRA_ARGS --codepage 932)
tevo_add_wine_test(wine_unicode_names TIMEOUT 600 COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/unicode_names.py)
