# Windows build (mingw-w64): the installer stub, the Windows-side test tools
# and the demo. Installers with packages are made by the host tevo-build
# (pass -DTEVO_BUILD=/path/to/tevo-build), so that a setup program is made
# the way users make one: pack a folder, embed it into the stub.
set(TEVO_BUILD "" CACHE FILEPATH "Host tevo-build used to pack and embed packages")

# Small, self-contained programs: no exceptions, no RTTI, static runtime.
set(TEVO_WIN_COMPILE_OPTIONS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffunction-sections -fdata-sections -Wall -Wextra)
set(TEVO_WIN_LINK_OPTIONS -static -s -Wl,--gc-sections)
target_compile_options(tevo_core PRIVATE ${TEVO_WIN_COMPILE_OPTIONS})

function(tevo_win_program name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${TEVO_WIN_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${TEVO_WIN_LINK_OPTIONS})
  if(A_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# The installer without a package. tevo-build embed adds the package.
tevo_sources_matching(TEVO_WIN_SOURCES _win shell install)
if(EXISTS ${CMAKE_SOURCE_DIR}/resources/setup.rc)
  tevo_win_program(tevo-stub GUI
    SOURCES ${TEVO_WIN_SOURCES} ${CMAKE_SOURCE_DIR}/resources/setup.rc
    LIBS tevo_core ole32 uuid shell32 user32 gdi32 advapi32 kernel32)
  # Own entry point, no C runtime start-up code (see shell/entry_win.cpp).
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(TEVO_ENTRY _TevoEntry@0)
  else()
    set(TEVO_ENTRY TevoEntry)
  endif()
  target_link_options(tevo-stub PRIVATE -nostartfiles -Wl,--entry=${TEVO_ENTRY})
  target_link_libraries(tevo-stub PRIVATE msvcrt gcc)
endif()

# tevo_add_setup(NAME SCRIPT file FILES dir [LICENSE file] [UNINSTALLER file] [EXTRA_ARGS ...] [DEPENDS ...])
# Makes ${CMAKE_CURRENT_BINARY_DIR}/NAME.exe from the stub: pack, then embed.
function(tevo_add_setup name)
  cmake_parse_arguments(A "" "SCRIPT;FILES;LICENSE;UNINSTALLER" "EXTRA_ARGS;DEPENDS" ${ARGN})
  if(NOT TEVO_BUILD)
    return()
  endif()
  set(pkg ${CMAKE_CURRENT_BINARY_DIR}/${name}.pkg)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
  set(args pack --script ${A_SCRIPT} --files ${A_FILES} --seed 12345)
  set(deps ${A_SCRIPT} ${A_DEPENDS})
  if(A_LICENSE)
    list(APPEND args --license ${A_LICENSE})
    list(APPEND deps ${A_LICENSE})
  endif()
  if(A_UNINSTALLER)
    list(APPEND args --uninstaller ${A_UNINSTALLER})
    list(APPEND deps ${A_UNINSTALLER})
  endif()
  file(GLOB_RECURSE payload CONFIGURE_DEPENDS ${A_FILES}/*)
  add_custom_command(OUTPUT ${out}
    COMMAND ${TEVO_BUILD} ${args} ${A_EXTRA_ARGS} -o ${pkg}
    COMMAND ${TEVO_BUILD} embed --stub $<TARGET_FILE:tevo-stub> ${pkg} -o ${out}
    DEPENDS tevo-stub ${TEVO_BUILD} ${deps} ${payload}
    COMMENT "Making setup program ${name}.exe")
  add_custom_target(${name}_setup ALL DEPENDS ${out})
endfunction()

# tevo-build.exe itself (x86_64 only), installed and zipped with the i686
# programs of TEVO_WINDOWS_BUILD_DIR beside it.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_subdirectory(builder)
  include(cmake/TevoInstall.cmake)
endif()

enable_testing()
foreach(sub tests/wine demo)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${sub}/CMakeLists.txt)
    add_subdirectory(${sub})
  endif()
endforeach()
