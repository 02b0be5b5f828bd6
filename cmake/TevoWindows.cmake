# Windows build (mingw-w64): the installer stub, the Windows-side test tools
# and the demo. Installers with packages are made by the host tevo-build
# (pass -DTEVO_BUILD=/path/to/tevo-build), so that a setup program is made
# the way users make one: pack a folder, embed it into the stub.
set(TEVO_BUILD "" CACHE FILEPATH "Host tevo-build used to pack and embed packages")
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# Small, self-contained programs: no exceptions, no RTTI, static runtime, and
# no frame pointer, which the 32-bit compiler keeps by default for Windows.
set(TEVO_WIN_COMPILE_OPTIONS -Os -fomit-frame-pointer -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffunction-sections -malign-data=abi -Wall -Wextra)
# No link time stamp in the programs: the same sources give the same bytes.
set(TEVO_WIN_LINK_OPTIONS -static -s -Wl,--gc-sections -Wl,--no-insert-timestamp)
# Large-address-aware: a 32-bit setup holds its whole package in memory, and
# on 64-bit Windows this gives it 4 GB of address space instead of 2 GB.
# Nothing in the programs keeps addresses in signed or 31-bit fields.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  list(APPEND TEVO_WIN_LINK_OPTIONS -Wl,--large-address-aware)
endif()
target_compile_options(tevo_core PRIVATE ${TEVO_WIN_COMPILE_OPTIONS})
target_compile_options(tevo_shared PRIVATE ${TEVO_WIN_COMPILE_OPTIONS})
# A setup spends its start-up in expanding, descrambling and checking its
# package. The first format's decoder, the loop with the most work per
# byte, stays built for speed (the later -O2 wins over -Os), without the
# padding that aligns its code; the checksum's crc32 loop and the
# descrambling XOR come out the same at -Os, and the rest stays small.
set_source_files_properties(package/unpack_block.cpp PROPERTIES COMPILE_OPTIONS
  "-O2;-falign-functions=1;-falign-jumps=1;-falign-loops=1;-falign-labels=1")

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

# tevo_own_entry_point(TARGET FUNCTION): the program starts at FUNCTION (a
# stdcall function without arguments) instead of the C runtime's start-up
# code, which keeps the shipped programs small.
function(tevo_own_entry_point target entry)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(entry _${entry}@0)
  endif()
  set(layout ${CMAKE_SOURCE_DIR}/cmake/windows-programs.ld)
  target_link_options(${target} PRIVATE -nostartfiles -Wl,--entry=${entry} -Wl,-T,${layout})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${layout})
  target_link_libraries(${target} PRIVATE msvcrt gcc)
  # ld's DOS stub would push the headers into a second 512-byte block.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/compact_pe_headers.py $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# The installer without a package. tevo-build embed adds the package.
tevo_sources_matching(TEVO_WIN_SOURCES _win shell install)
tevo_win_program(tevo-stub GUI
  SOURCES ${TEVO_WIN_SOURCES} ${CMAKE_SOURCE_DIR}/resources/setup.rc
  LIBS tevo_core ole32 uuid shell32 user32 gdi32 advapi32 kernel32)
# Own entry point, no C runtime start-up code (see shell/entry_win.cpp).
tevo_own_entry_point(tevo-stub TevoEntry)
find_program(TEVO_OBJDUMP NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-objdump)
if(TEVO_OBJDUMP AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  add_test(NAME programs_large_address_aware
    COMMAND sh -c "for p; do ${TEVO_OBJDUMP} -p \"$p\" | grep -q 'large address aware' || { echo \"$p: not large-address-aware\"; exit 1; }; done"
      sh $<TARGET_FILE:tevo-stub> $<TARGET_FILE:tevo-uninstall>)
endif()
# The size goals of the shipped programs (docs/development.md), so that a
# change that makes one outgrow its goal fails here at once: the stub
# without a package and the uninstaller, each against its tree's goal.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(stub_goal 32768)
  set(uninstaller_goal 16384)
else()
  set(stub_goal 40960)
  set(uninstaller_goal 20480)
endif()
add_test(NAME program_sizes
  COMMAND sh -c "while [ $# -gt 0 ]; do size=$(stat -c %s \"$1\") || exit 1; if [ \"$size\" -gt \"$2\" ]; then echo \"$1: $size bytes, over its goal of $2\"; failed=1; else echo \"$1: $size bytes (goal: at most $2)\"; fi; shift 2; done; exit \${failed:-0}"
    sh $<TARGET_FILE:tevo-stub> ${stub_goal} $<TARGET_FILE:tevo-uninstall> ${uninstaller_goal})

# The same tevo_add_setup() find_package(tEvo) gives users, here with the
# host tevo-build and this tree's own stub, of this tree's architecture.
# Test setups that name no uninstaller carry none.
include(cmake/TevoAddSetup.cmake)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(TEVO_ARCH x64)
  set(stub_variable TEVO_STUB_X64)
else()
  set(TEVO_ARCH x86)
  set(stub_variable TEVO_STUB)
endif()
set(${stub_variable} $<TARGET_FILE:tevo-stub>)
set(TEVO_DEFAULT_UNINSTALLER NONE)
set(TEVO_DEFAULT_UNINSTALLER_X64 NONE)

# tevo-build.exe itself (x86_64 only), installed and zipped with the i686
# programs of TEVO_WINDOWS_BUILD_DIR beside it.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_subdirectory(builder)
  include(cmake/TevoInstall.cmake)
endif()

enable_testing()
add_subdirectory(tests/wine)
add_subdirectory(demo)
