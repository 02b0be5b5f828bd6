# find_package(tEvo): the installed tevo-build and tevo_add_setup() for a
# project's own build. Installed as <prefix>/lib/cmake/tEvo/tEvoConfig.cmake;
# everything is found relative to that prefix.
#
# tevo-build is a host program. A cross build whose toolchain file sets
# CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY finds it with
#   find_package(tEvo 1.0 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
get_filename_component(_tevo_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_HOST_WIN32)
  set(_tevo_exe .exe)
endif()
set(TEVO_BUILD "${_tevo_prefix}/bin/tevo-build${_tevo_exe}" CACHE FILEPATH "tevo-build")
set(TEVO_STUB "${_tevo_prefix}/share/tevo/tevo-stub.exe" CACHE FILEPATH "Installer stub (i686)")
set(TEVO_DEFAULT_UNINSTALLER "${_tevo_prefix}/share/tevo/tevo-uninstall.exe" CACHE FILEPATH
    "Uninstaller a setup carries unless told otherwise (i686)")
set(TEVO_STUB_X64 "${_tevo_prefix}/share/tevo/x64/tevo-stub.exe" CACHE FILEPATH
    "Installer stub of 64-bit setups (ARCH x64)")
set(TEVO_DEFAULT_UNINSTALLER_X64 "${_tevo_prefix}/share/tevo/x64/tevo-uninstall.exe" CACHE FILEPATH
    "Uninstaller a 64-bit setup carries unless told otherwise")
unset(_tevo_exe)
unset(_tevo_prefix)
foreach(_tevo_file TEVO_BUILD TEVO_STUB)
  if(NOT EXISTS "${${_tevo_file}}")
    set(tEvo_FOUND FALSE)
    set(tEvo_NOT_FOUND_MESSAGE "${${_tevo_file}} is missing")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/TevoAddSetup.cmake")
