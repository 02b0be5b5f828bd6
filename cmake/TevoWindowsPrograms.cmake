# -DTEVO_WINDOWS_PROGRAMS=ON: the host build also cross-builds the shipped
# Windows programs with mingw-w64: the i686 installer stub, uninstaller and
# demo application in <build>/win32, and the x86_64 stub and uninstaller of
# 64-bit setups in <build>/win64, so one configure, build and install gives
# the whole tool. Without it, TEVO_WINDOWS_BUILD_DIR and
# TEVO_WINDOWS64_BUILD_DIR name an i686 and an x86_64 tree built separately
# (scripts/build passes build-win32 and build-win64).
option(TEVO_WINDOWS_PROGRAMS "Cross-build the shipped Windows programs in <build>/win32 and <build>/win64" OFF)

if(TEVO_WINDOWS_PROGRAMS)
  set(TEVO_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/win32 CACHE PATH "" FORCE)
  set(TEVO_WINDOWS64_BUILD_DIR ${CMAKE_BINARY_DIR}/win64 CACHE PATH "" FORCE)
endif()

# Called once tevo-build is defined: the Windows trees make their setups with it.
function(tevo_add_windows_programs)
  if(NOT TEVO_WINDOWS_PROGRAMS)
    return()
  endif()
  set(win_targets tevo-stub tevo-uninstall)
  include(ExternalProject)
  foreach(arch i686 x86_64)
    if(arch STREQUAL "i686")
      set(name tevo_windows_programs)
      set(dir ${TEVO_WINDOWS_BUILD_DIR})
      set(targets ${win_targets} tevo-demo)
    else()
      set(name tevo_windows64_programs)
      set(dir ${TEVO_WINDOWS64_BUILD_DIR})
      set(targets ${win_targets})
    endif()
    ExternalProject_Add(${name}
      SOURCE_DIR ${CMAKE_SOURCE_DIR}
      BINARY_DIR ${dir}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-${arch}-w64-mingw32.cmake
                 -DCMAKE_BUILD_TYPE=MinSizeRel -DTEVO_BUILD=$<TARGET_FILE:tevo-build>
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${targets}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      DEPENDS tevo-build)
  endforeach()
endfunction()
