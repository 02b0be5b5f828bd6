# The shipped 32-bit Windows build, with mingw-w64 from Debian.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TEVO_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
