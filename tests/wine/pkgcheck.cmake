# pkgcheck: a Windows program with a package embedded through windres (packed
# by the host tevo-build from fixtures/pkgcheck), which walks its own package
# and prints the tree. Under Wine its output must equal `tevo-build list`.
if(NOT TEVO_BUILD)
  return()
endif()

set(pkgcheck_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/pkgcheck)
set(pkgcheck_package ${CMAKE_CURRENT_BINARY_DIR}/pkgcheck.pkg)
set(pkgcheck_rc ${CMAKE_CURRENT_BINARY_DIR}/pkgcheck.rc)
file(GLOB_RECURSE pkgcheck_payload CONFIGURE_DEPENDS ${pkgcheck_fixture}/*)
add_custom_command(OUTPUT ${pkgcheck_package}
  COMMAND ${TEVO_BUILD} pack --script ${pkgcheck_fixture}/script.txt --files ${pkgcheck_fixture}/files
          --license ${pkgcheck_fixture}/license.txt --seed 4242 -o ${pkgcheck_package}
  DEPENDS ${TEVO_BUILD} ${pkgcheck_payload}
  COMMENT "Packing the pkgcheck fixture")
# Written only when it changes, so a re-configure does not rebuild the program.
file(CONFIGURE OUTPUT ${pkgcheck_rc} CONTENT "101 BIN \"${pkgcheck_package}\"\n")
set_source_files_properties(${pkgcheck_rc} PROPERTIES OBJECT_DEPENDS ${pkgcheck_package})

tevo_win_program(pkgcheck
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pkgcheck_main.cpp ${CMAKE_SOURCE_DIR}/builder/read/listing.cpp ${pkgcheck_rc}
  LIBS tevo_core)
target_include_directories(pkgcheck PRIVATE ${CMAKE_SOURCE_DIR})

tevo_add_wine_test(wine_pkgcheck_lists_own_package
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/pkgcheck.sh $<TARGET_FILE:pkgcheck> ${pkgcheck_package})
