# What `cmake --install` puts below the prefix, and the package CPack makes
# of it: a Debian package from the host build, a ZIP from the x86_64 Windows
# build (with bin/tevo-build.exe):
#   bin/tevo-build
#   share/tevo/tevo-stub.exe, tevo-uninstall.exe   the shipped i686 programs
#   share/tevo/x64/tevo-stub.exe, tevo-uninstall.exe   their x86_64 builds (--arch x64)
#   share/doc/tevo/README.md, docs/*.md             the user's page and the documents it links
#   share/doc/tevo/tevo-build.txt                   the --help of every command
#   share/doc/tevo/demo/                            the demo as an example
#   lib/cmake/tEvo/                                 find_package(tEvo)
include(GNUInstallDirs)
set(TEVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tevo)
set(TEVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tevo)

install(TARGETS tevo-build RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The help text of the tool and of each command, as the installed manual
# (made by running the tool, so only where it runs).
set(help_text ${CMAKE_BINARY_DIR}/tevo-build.txt)
if(NOT CMAKE_CROSSCOMPILING)
  add_custom_command(OUTPUT ${help_text}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tevo-build> -DOUT=${help_text}
            -P ${CMAKE_SOURCE_DIR}/cmake/TevoHelpText.cmake
    DEPENDS tevo-build ${CMAKE_SOURCE_DIR}/cmake/TevoHelpText.cmake
    COMMENT "Writing tevo-build.txt from tevo-build --help")
  add_custom_target(tevo_help_text ALL DEPENDS ${help_text})
  install(FILES ${help_text} DESTINATION ${TEVO_DOC_DIR})
endif()
# The README and the documents it links, in the same relative places, so its
# links work in the installed copy too.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${TEVO_DOC_DIR})
file(GLOB tevo_docs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${tevo_docs} DESTINATION ${TEVO_DOC_DIR}/docs)

if(TEVO_WINDOWS_BUILD_DIR)
  set(win ${TEVO_WINDOWS_BUILD_DIR})
  install(FILES ${win}/tevo-stub.exe ${win}/uninstall/tevo-uninstall.exe DESTINATION ${TEVO_DATA_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/demo/script.txt ${CMAKE_SOURCE_DIR}/demo/licence.txt
                ${CMAKE_SOURCE_DIR}/demo/README.md
          DESTINATION ${TEVO_DOC_DIR}/demo)
  install(FILES ${CMAKE_SOURCE_DIR}/demo/files/readme.txt ${win}/demo/tevo-demo.exe
          DESTINATION ${TEVO_DOC_DIR}/demo/files)
else()
  message(STATUS "TEVO_WINDOWS_BUILD_DIR not set: cmake --install leaves out the i686 Windows programs")
endif()

# The x86_64 stub and uninstaller, for 64-bit setups: the Windows build's own
# (it is the x86_64 one), or those of the x86_64 tree the host build names.
if(WIN32)
  install(PROGRAMS $<TARGET_FILE:tevo-stub> ${CMAKE_BINARY_DIR}/uninstall/tevo-uninstall.exe
          DESTINATION ${TEVO_DATA_DIR}/x64)
elseif(TEVO_WINDOWS64_BUILD_DIR)
  install(FILES ${TEVO_WINDOWS64_BUILD_DIR}/tevo-stub.exe ${TEVO_WINDOWS64_BUILD_DIR}/uninstall/tevo-uninstall.exe
          DESTINATION ${TEVO_DATA_DIR}/x64)
else()
  message(STATUS "TEVO_WINDOWS64_BUILD_DIR not set: cmake --install leaves out the x86_64 Windows programs")
endif()

# find_package(tEvo) for users' own builds.
if(NOT WIN32)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/tEvoConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/tEvoConfig.cmake ${CMAKE_SOURCE_DIR}/cmake/TevoAddSetup.cmake
                ${CMAKE_BINARY_DIR}/tEvoConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tEvo)
endif()

# cpack -G DEB: tevo-setup_<version>_amd64.deb with the layout above under /usr.
# cpack -G ZIP (Windows build): tevo-setup-<version>-win64.zip.
set(CPACK_PACKAGE_NAME tevo-setup)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tevo-setup-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()
# What Debian asks of every package: its copyright and (native package) its
# changelog in /usr/share/doc/<package>/, the changelog compressed without a
# time stamp so the same sources give the same package; stripped programs.
set(deb_doc ${CMAKE_INSTALL_DATADIR}/doc/tevo-setup)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${deb_doc})
find_program(TEVO_GZIP gzip)
if(TEVO_GZIP)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND ${TEVO_GZIP} -9 -n -f -k ${CMAKE_BINARY_DIR}/debian/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
    COMMENT "Compressing the Debian changelog")
  add_custom_target(tevo_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${deb_doc})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "tEvo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-contained Windows installer and its package builder tevo-build")
set(CPACK_PACKAGE_CONTACT "tEvo Setup maintainers <maintainers@tevo.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tevo-build turns a folder, a setup script and a licence into a Windows\n setup program (tevo-build setup), and lists and extracts setup programs.\n The installer stub and uninstaller are in /usr/share/tevo (32-bit) and\n /usr/share/tevo/x64 (64-bit, tevo-build setup --arch x64).")
include(CPack)
