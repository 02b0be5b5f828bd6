# Host build: the builder, unit tests, benchmarks and fuzz targets.
option(TEVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TEVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# One test binary per subsystem, so a broken test in one does not stop the others.
function(tevo_add_unit_tests name dir)
  tevo_sources_matching(srcs _test ${dir})
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARGN} tevo_core GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

add_subdirectory(builder)
tevo_add_unit_tests(package_tests package)
tevo_add_unit_tests(script_tests script)
tevo_add_unit_tests(install_tests install)
tevo_add_unit_tests(shell_tests shell)

if(EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
  add_subdirectory(bench)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/CMakeLists.txt)
  add_subdirectory(tests/fuzz)
endif()
