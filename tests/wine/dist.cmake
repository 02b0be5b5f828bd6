# The Windows build of tevo-build (x86_64, static) from its CPack ZIP, run
# under Wine against the Linux tool.
if(NOT TEVO_BUILD OR NOT TARGET tevo-build OR NOT TEVO_WINDOWS_BUILD_DIR)
  return()
endif()
tevo_add_wine_test(wine_windows_tool TIMEOUT 300
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/windows_tool_test.py ${CMAKE_BINARY_DIR}
          ${TEVO_MINGW_PREFIX}-objdump)

# examples/cmake-app built against the installed tool, its setup run under Wine.
get_filename_component(host_build ${TEVO_BUILD} DIRECTORY)
get_filename_component(host_build ${host_build} DIRECTORY)
if(EXISTS ${host_build}/cmake_install.cmake)
  tevo_add_wine_test(wine_cmake_app TIMEOUT 300
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cmake_app_test.py ${host_build})
endif()

# The demo setup signed with osslsigncode after tevo-build made it.
find_program(TEVO_OSSLSIGNCODE osslsigncode)
find_program(TEVO_OPENSSL openssl)
if(TEVO_OSSLSIGNCODE AND TEVO_OPENSSL)
  tevo_add_wine_test(wine_signed_setup TIMEOUT 180
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/signing_test.py)
endif()
