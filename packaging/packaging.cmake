# SPDX-License-Identifier: GPL-3.0-or-later
# Installation as a desktop program, and the Debian package built by CPack.
include(GNUInstallDirs)

# Installing (and so CPack) takes what is built and builds nothing: going
# through every target first would cost half a minute even when all is up to date.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS lumaris lumaris_demo_server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lumaris.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lumaris.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNG sizes are rendered from the SVG by scripts/render_icons.sh.
set(LUMARIS_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size ${LUMARIS_ICON_SIZES})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/lumaris-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME lumaris.png)
endforeach()

# The software centres' description (AppStream); its id is the project's
# domain reversed, and it names the menu entry above as what it launches.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.lumaris.Lumaris.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Who answers for the package: a release built elsewhere sets its own, e.g.
# -DLUMARIS_MAINTAINER="Jane Doe <jane@example.net>".
set(LUMARIS_MAINTAINER "Lumaris developers <lumaris@lumaris.org>"
    CACHE STRING "Maintainer of the Debian package (name and address)")

# The licence and the release history where Debian wants them, in
# share/doc/lumaris (the copyright file in Debian's machine-readable form,
# the changelog in Debian's format, compressed without a time stamp so that
# the package is the same from build to build).
set(LUMARIS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/lumaris)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${LUMARIS_DOC_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/doc/changelog.Debian
               @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/doc/changelog.Debian >
          ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.Debian
  VERBATIM)
add_custom_target(lumaris_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${LUMARIS_DOC_DIR})

# Man pages, with the version filled in and compressed as Debian wants them.
foreach(page lumaris lumaris_demo_server)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/man/${page}.1 > ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND LUMARIS_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(lumaris_man_pages ALL DEPENDS ${LUMARIS_MAN_PAGES})
install(FILES ${LUMARIS_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME lumaris)
set(CPACK_PACKAGE_VENDOR "Lumaris developers")
set(CPACK_PACKAGE_CONTACT "${LUMARIS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live frequency spectrum waterfall viewer")
# One line each, as the package's description is shown on an 80-column
# terminal; the blank line becomes Debian's paragraph break.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lumaris connects as a TCP client to a spectrum server and shows the\n"
  "recent spectra as a scrolling 2D colour image, with a colour bar, a\n"
  "cross-hair readout and cropping, or as an OpenGL 3D surface. It saves\n"
  "the history as CSV, loads it back and exports the plot as a PNG, JPEG\n"
  "or TIFF image.\n"
  "\n"
  "lumaris_demo_server streams synthetic spectra, or the spectra of a\n"
  "radio's I/Q samples from a file, a pipe or a network SDR sample server,\n"
  "in the frames the viewer reads.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first package of this version (0.1-1), as the changelog's newest entry says.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Shared libraries from dpkg-shlibdeps. Plugins are not linked, so they are
# named: TIFF export needs Qt's image format plugins (the X11 platform plugin
# comes with libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
