# The Debian package (scripts/package.sh): the window, dazirarav-cli and module-sim in /usr/bin,
# the desktop entry and its icon, and the udev rule that gives the seat's user the USB adapters.
# The package holds the three programs only: packing it need not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
install(TARGETS DAZIrarav dazirarav-cli module-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/dazirarav.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/dazirarav.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/70-dazirarav.rules DESTINATION lib/udev/rules.d)

# The version the program reports is the package's.
file(STRINGS src/core/appversion.h _version_line REGEX "kAppVersion\\[\\] = \"[0-9.]+\"")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" DAZI_APP_VERSION "${_version_line}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dazirarav)
set(CPACK_PACKAGE_VERSION ${DAZI_APP_VERSION})
set(CPACK_PACKAGE_CONTACT "DAZIrarav developers <dazirarav@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host program for the AHRS/IMU sensor module")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows the module's attitude and inertial data live, records the stream, reads, writes and verifies its parameters, upgrades its firmware through the bootloader, offers a serial terminal and decodes recordings; over a USB-CAN adapter (SocketCAN) or a serial port. With dazirarav-cli for scripts and stations, and module-sim, the module in software.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${DAZI_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the CAN back-ends and the station's
# database driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5serialbus5-plugins, libqt5sql5-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n, fonts-noto-cjk, libqt5sql5-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
