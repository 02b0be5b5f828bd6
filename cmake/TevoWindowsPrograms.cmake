# -DTEVO_WINDOWS_PROGRAMS=ON: the host build also cross-builds the shipped
# 32-bit Windows programs (installer stub, uninstaller, demo application)
# with mingw-w64 in <build>/win32, so one configure, build and install gives
# the whole tool. Without it, TEVO_WINDOWS_BUILD_DIR names an i686 tree built
# separately (scripts/build passes build-win32).
option(TEVO_WINDOWS_PROGRAMS "Cross-build the shipped i686 Windows programs in <build>/win32" OFF)

if(TEVO_WINDOWS_PROGRAMS)
  set(TEVO_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/win32 CACHE PATH "" FORCE)
else()
  set(TEVO_WINDOWS_BUILD_DIR "" CACHE PATH "Build tree of the i686 Windows programs (stub, uninstaller, demo)")
endif()

# Called once tevo-build is defined: the Windows tree makes its setups with it.
function(tevo_add_windows_programs)
  if(NOT TEVO_WINDOWS_PROGRAMS)
    return()
  endif()
  set(win_targets tevo-stub tevo-demo)
  if(EXISTS ${CMAKE_SOURCE_DIR}/uninstall/CMakeLists.txt)
    list(APPEND win_targets tevo-uninstall)
  endif()
  include(ExternalProject)
  ExternalProject_Add(tevo_windows_programs
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${TEVO_WINDOWS_BUILD_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-i686-w64-mingw32.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel -DTEVO_BUILD=$<TARGET_FILE:tevo-build>
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${win_targets}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS tevo-build)
endfunction()
