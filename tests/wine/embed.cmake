# tevo-build embed on real programs: a probe with the resources a setup
# carries (icon, dialog, strings, version, a named type, an old package) gets
# packages embedded by the host tevo-build. The 64-bit probe then runs under
# Wine and reports what FindResourceA(NULL, 101, "bin") gives it; the 32-bit
# one (which cannot run here) is checked by reading the file.
if(NOT TEVO_BUILD)
  return()
endif()

tevo_win_program(embed-probe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/embed_probe_main.cpp ${CMAKE_CURRENT_LIST_DIR}/embed_probe.rc)
target_include_directories(embed-probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  tevo_add_wine_test(wine_embed_pe32plus
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/embed_test.py
            $<TARGET_FILE:embed-probe> ${TEVO_MINGW_PREFIX}-objdump --wine)

  # The shipped installer is 32-bit: build the probe for i686 as well.
  find_program(TEVO_I686_CXX i686-w64-mingw32-g++-win32)
  find_program(TEVO_I686_WINDRES i686-w64-mingw32-windres)
  if(TEVO_I686_CXX AND TEVO_I686_WINDRES)
    set(probe32 ${CMAKE_CURRENT_BINARY_DIR}/embed-probe32.exe)
    add_custom_command(OUTPUT ${probe32}
      COMMAND ${TEVO_I686_WINDRES} -I${CMAKE_CURRENT_LIST_DIR} -O coff
              ${CMAKE_CURRENT_LIST_DIR}/embed_probe.rc -o embed-probe32.res
      COMMAND ${TEVO_I686_CXX} -Os -static -s ${CMAKE_CURRENT_LIST_DIR}/embed_probe_main.cpp
              embed-probe32.res -o ${probe32}
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/embed_probe_main.cpp ${CMAKE_CURRENT_LIST_DIR}/embed_probe.rc
              ${CMAKE_CURRENT_LIST_DIR}/embed_probe.ico
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      COMMENT "Building the 32-bit embed probe")
    add_custom_target(embed-probe32 ALL DEPENDS ${probe32})
    add_test(NAME embed_pe32
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/embed_test.py ${probe32} i686-w64-mingw32-objdump)
    set_tests_properties(embed_pe32 PROPERTIES ENVIRONMENT "TEVO_BUILD=${TEVO_BUILD}" TIMEOUT 120)
  endif()
else()
  add_test(NAME embed_pe32
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/embed_test.py
            $<TARGET_FILE:embed-probe> ${TEVO_MINGW_PREFIX}-objdump)
  set_tests_properties(embed_pe32 PROPERTIES ENVIRONMENT "TEVO_BUILD=${TEVO_BUILD}" TIMEOUT 120)
endif()
