# The 64-bit Windows build of the same sources, run by the tests under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TEVO_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
