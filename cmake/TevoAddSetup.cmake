# tevo_add_setup(<name> SCRIPT <file> FILES <dir> [LICENSE <file>]
#                [UNINSTALLER <file> | NO_UNINSTALLER] [LEVEL store|fast|best]
#                [SEED <n>] [STUB <file>] [DEPENDS ...] [OUTPUT <file>] [EXTRA_ARGS ...])
#
# Makes the setup program OUTPUT (default ${CMAKE_CURRENT_BINARY_DIR}/<name>.exe)
# with `tevo-build setup`, in the target <name>_setup (part of ALL). It is
# made again when the script, licence, uninstaller, stub, tool, any file below
# FILES or anything in DEPENDS changes (name there the targets or files that
# put FILES together when the build makes them).
#
# The caller's scope names the tool and its programs (find_package(tEvo)
# sets them to the installed ones):
#   TEVO_BUILD                 tevo-build
#   TEVO_STUB                  installer stub, unless STUB is given
#   TEVO_DEFAULT_UNINSTALLER   uninstaller when neither UNINSTALLER nor
#                              NO_UNINSTALLER is given; NONE for none
# SEED defaults to 12345, so the same inputs always give the same setup program
# byte for byte.
function(tevo_add_setup name)
  cmake_parse_arguments(A "NO_UNINSTALLER" "SCRIPT;FILES;LICENSE;UNINSTALLER;LEVEL;SEED;STUB;OUTPUT"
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
  foreach(v SCRIPT FILES LICENSE UNINSTALLER STUB OUTPUT)
    if(A_${v} AND NOT IS_ABSOLUTE "${A_${v}}" AND NOT A_${v} MATCHES "^\\$<")
      get_filename_component(A_${v} "${A_${v}}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
  endforeach()
  if(NOT A_OUTPUT)
    set(A_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
  endif()
  if(NOT A_STUB)
    set(A_STUB ${TEVO_STUB})
  endif()
  if(NOT A_UNINSTALLER AND NOT A_NO_UNINSTALLER)
    if(TEVO_DEFAULT_UNINSTALLER STREQUAL "NONE")
      set(A_NO_UNINSTALLER ON)
    else()
      set(A_UNINSTALLER ${TEVO_DEFAULT_UNINSTALLER})
    endif()
  endif()
  if(NOT A_SEED AND NOT A_SEED STREQUAL "0")
    set(A_SEED 12345)
  endif()

  set(args setup --script ${A_SCRIPT} --files ${A_FILES} --seed ${A_SEED})
  set(deps ${TEVO_BUILD} ${A_SCRIPT} ${A_DEPENDS})
  foreach(pair "LICENSE;--license" "UNINSTALLER;--uninstaller" "STUB;--stub" "LEVEL;--level")
    list(GET pair 0 key)
    list(GET pair 1 option)
    if(A_${key})
      list(APPEND args ${option} ${A_${key}})
      if(NOT key STREQUAL "LEVEL")
        list(APPEND deps ${A_${key}})
      endif()
    endif()
  endforeach()
  if(A_NO_UNINSTALLER)
    list(APPEND args --no-uninstaller)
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
