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
set(CPACK_PACKAGE_CONTACT "Lumaris developers <lumaris@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live frequency spectrum waterfall viewer")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumaris connects to a spectrum server and shows the recent spectra as a scrolling 2D \
colour image or a 3D surface; it saves the history as CSV and exports images. \
lumaris_demo_server streams synthetic spectra or the spectra of a radio's I/Q samples.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Shared libraries from dpkg-shlibdeps. Plugins are not linked, so they are
# named: TIFF export needs Qt's image format plugins (the X11 platform plugin
# comes with libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
