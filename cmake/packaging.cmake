# What `cmake --install` puts beside the programs, and how CPack packs it:
# on Linux a Debian package (the three programs, man pages, bash completion,
# desktop entry and icon), for Windows a .zip of kestrion.exe, kestrion-cli.exe,
# the README and the licence (tools/package makes the installer from the same
# files with NSIS). `bash tools/package` builds both into dist/.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME kestrion)
set(CPACK_PACKAGE_VENDOR "The Kestrion developers")
set(CPACK_PACKAGE_CONTACT "The Kestrion developers <kestrion@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Regulator board host: write PSD, BPSD and ON-OFF settings, record step responses")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrion talks to a regulator board behind a serial port: it writes the\n"
    "regulator parameters, limited and quantised to the board's fixed point,\n"
    "reads them back, and records a step response while a live graph draws\n"
    "the setpoint, output and actuator. It comes as a desktop window\n"
    "(kestrion), a command-line tool for scripts (kestrion-cli) and an\n"
    "emulated board on a pseudo-terminal (kestrion-board).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kestrion-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # Man pages carry the version, and Debian keeps them compressed.
  foreach(page kestrion kestrion-cli kestrion-board)
    configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
    file(ARCHIVE_CREATE OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
         PATHS ${CMAKE_BINARY_DIR}/man/${page}.1 FORMAT raw COMPRESSION GZip)
    install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${KESTRION_CLI_COMPLETION}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME kestrion-cli)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kestrion_<version>_<arch>.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs link come from dpkg-shlibdeps; Qt's platform
  # plugins (the X11 one among them) are loaded at run time, so no linker
  # sees them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Without it Qt runs through XWayland; with it, natively on Wayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
endif()

include(CPack)
