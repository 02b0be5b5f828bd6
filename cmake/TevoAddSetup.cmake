# tevo_add_setup(<name> SCRIPT <file> FILES <dir> LICENSE <file> | NO_LICENSE
#                [ARCH x86|x64] [UNINSTALLER <file> | NO_UNINSTALLER]
#                [LEVEL store|fast|best] [FORMAT 1|2] [SEED <n>] [STUB <file>] [DEPENDS ...]
#                [OUTPUT <file>] [EXTRA_ARGS ...])
#
# Makes the setup program OUTPUT (default ${CMAKE_CURRENT_BINARY_DIR}/<name>.exe)
# with `tevo-build setup`, in the target <name>_setup (part of ALL). It is
# made again when the script, licence, uninstaller, stub, tool, any file below
# FILES or anything in DEPENDS changes (name there the targets or files that
# put FILES together when the build makes them).
#
# A setup shows a licence unless it is made without one on purpose: give
# LICENSE or NO_LICENSE. ARCH x64 makes a 64-bit setup: its stub and
# uninstaller are the x86_64 builds, so it proposes C:\Program Files\... and
# registers in the 64-bit registry view; the default is x86. The stub is
# always passed by name, and tevo-build takes the architecture from it.
#
# The caller's scope names the tool and its programs (find_package(tEvo)
# sets them to the installed ones):
#   TEVO_BUILD                 tevo-build
#   TEVO_STUB                  installer stub, unless STUB is given
#   TEVO_DEFAULT_UNINSTALLER   uninstaller when neither UNINSTALLER nor
#                              NO_UNINSTALLER is given; NONE for none
#   TEVO_STUB_X64, TEVO_DEFAULT_UNINSTALLER_X64   the same for ARCH x64
#   TEVO_ARCH                  ARCH when a call names none (default x86)
# FORMAT chooses the block format (tevo-build's default when not given).
# SEED defaults to 12345, so the same inputs always give the same setup program
# byte for byte.
function(tevo_add_setup name)
  cmake_parse_arguments(A "NO_UNINSTALLER;NO_LICENSE" "SCRIPT;FILES;LICENSE;UNINSTALLER;LEVEL;FORMAT;SEED;STUB;OUTPUT;ARCH"
                        "DEPENDS;EXTRA_ARGS" ${ARGN})
  if(NOT TEVO_BUILD)
    message(WARNING "tevo_add_setup(${name}): TEVO_BUILD is not set; no setup program is made")
    return()
  endif()
  if(NOT A_SCRIPT OR NOT A_FILES)
    message(FATAL_ERROR "tevo_add_setup(${name}) needs SCRIPT and FILES")
  endif()
  if(A_UNINSTALLER AND A_NO_UNINSTALLER)
    message(FATAL_ERROR "tevo_add_setup(${name}): give UNINSTALLER or NO_UNINSTALLER, not both")
  endif()
  if(NOT A_LICENSE AND NOT A_NO_LICENSE)
    message(FATAL_ERROR "tevo_add_setup(${name}) needs LICENSE <file>, or NO_LICENSE for a setup without one")
  endif()
  if(A_LICENSE AND A_NO_LICENSE)
    message(FATAL_ERROR "tevo_add_setup(${name}): give LICENSE or NO_LICENSE, not both")
  endif()
  if(NOT A_ARCH)
    set(A_ARCH ${TEVO_ARCH})
  endif()
  if(NOT A_ARCH)
    set(A_ARCH x86)
  endif()
  if(NOT A_ARCH MATCHES "^(x86|x64)$")
    message(FATAL_ERROR "tevo_add_setup(${name}): ARCH is x86 or x64, not ${A_ARCH}")
  endif()
  set(stub ${TEVO_STUB})
  set(default_uninstaller ${TEVO_DEFAULT_UNINSTALLER})
  if(A_ARCH STREQUAL "x64")
    set(stub ${TEVO_STUB_X64})
    set(default_uninstaller ${TEVO_DEFAULT_UNINSTALLER_X64})
    if(NOT A_STUB AND NOT stub MATCHES "^\\$<" AND NOT EXISTS "${stub}")
      message(FATAL_ERROR "tevo_add_setup(${name}): ARCH x64 needs the x86_64 stub, and TEVO_STUB_X64 "
                          "(${stub}) is missing; install tEvo Setup with its 64-bit programs")
    endif()
  endif()
  foreach(v SCRIPT FILES LICENSE UNINSTALLER STUB OUTPUT)
    if(A_${v} AND NOT IS_ABSOLUTE "${A_${v}}" AND NOT A_${v} MATCHES "^\\$<")
      get_filename_component(A_${v} "${A_${v}}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
  endforeach()
  if(NOT A_OUTPUT)
    set(A_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
  endif()
  if(NOT A_STUB)
    set(A_STUB ${stub})
  endif()
  if(NOT A_UNINSTALLER AND NOT A_NO_UNINSTALLER)
    if(default_uninstaller STREQUAL "NONE")
      set(A_NO_UNINSTALLER ON)
    else()
      set(A_UNINSTALLER ${default_uninstaller})
    endif()
  endif()
  if(NOT A_SEED AND NOT A_SEED STREQUAL "0")
    set(A_SEED 12345)
  endif()

  set(args setup --script ${A_SCRIPT} --files ${A_FILES} --seed ${A_SEED})
  set(deps ${TEVO_BUILD} ${A_SCRIPT} ${A_DEPENDS})
  foreach(pair "LICENSE;--license" "UNINSTALLER;--uninstaller" "STUB;--stub" "LEVEL;--level"
              "FORMAT;--format")
    list(GET pair 0 key)
    list(GET pair 1 option)
    if(A_${key})
      list(APPEND args ${option} ${A_${key}})
      if(NOT key MATCHES "^(LEVEL|FORMAT)$")
        list(APPEND deps ${A_${key}})
      endif()
    endif()
  endforeach()
  if(A_NO_UNINSTALLER)
    list(APPEND args --no-uninstaller)
  endif()
  if(A_NO_LICENSE)
    list(APPEND args --no-license)
  endif()
  # A program of this build named by $<TARGET_FILE:...> is made first.
  foreach(d ${deps})
    if(d MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
      list(APPEND deps ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # Files added below FILES later are seen too: the glob is checked at each build.
  file(GLOB_RECURSE payload CONFIGURE_DEPENDS ${A_FILES}/*)
  add_custom_command(OUTPUT ${A_OUTPUT}
    COMMAND ${TEVO_BUILD} ${args} ${A_EXTRA_ARGS} -o ${A_OUTPUT}
    DEPENDS ${deps} ${payload}
    COMMENT "Making setup program ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${name}_setup ALL DEPENDS ${A_OUTPUT})
endfunction()
