# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh does the whole build). It holds what
# `cmake --install` puts under /usr (manual pages compressed, the copyright file under /usr/share/doc/quorrin-photo);
# the shared-library dependencies are computed from the binaries by dpkg-shlibdeps, so the package names exactly the
# libraries the programs were linked against.
set(CPACK_PACKAGE_NAME quorrin-photo)
set(CPACK_PACKAGE_VENDOR Quorrin)
set(CPACK_PACKAGE_CONTACT "Quorrin <photo@quorrin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo and video organiser that files pictures into folders by date")
string(JOIN " " CPACK_PACKAGE_DESCRIPTION
    "Drop a camera folder onto the window, pick a save folder and press the start button: every file beneath"
    "the dropped folder is copied into a year (or year and month) folder and named after the date the picture"
    "was taken, the camera model and a checksum of its original name. The window speaks Chinese, and English"
    "under a locale of another language."
    "quorrin-photo-batch does the same from the command line, and quorrin-photo-image shows what the organiser"
    "reads from a picture and converts pictures.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://quorrin.example)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X11/Wayland platform plug-ins without which no
# window opens, Qt's image-format plug-ins without which no TIFF or WebP picture decodes, and a font with Chinese
# characters for the window's texts. The computed list is added to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, fonts-wqy-microhei | fonts-noto-cjk")
# The toolkit's own translations: Chinese buttons in the message boxes and the folder dialog.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
