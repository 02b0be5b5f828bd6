# The Windows build of tevo-build (x86_64, static) from its CPack ZIP, run
# under Wine against the Linux tool.
if(NOT TEVO_BUILD OR NOT TARGET tevo-build OR NOT TEVO_WINDOWS_BUILD_DIR)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT Python3_FOUND)
  return()
endif()
tevo_add_wine_test(wine_windows_tool TIMEOUT 300
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/windows_tool_test.py ${CMAKE_BINARY_DIR}
          ${TEVO_MINGW_PREFIX}-objdump)
