# The Debian package, made by CPack from the install rules:
#   cpack -G DEB      (in a build directory; scripts/package does it all)
# Its dependencies are found by dpkg-shlibdeps (package dpkg-dev).

set(PHOTOVIEWER_MAINTAINER "The photoviewer authors <photoviewer@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(PHOTOVIEWER_HOMEPAGE "https://github.com/photoviewer/photoviewer")

# Debian keeps the licence of a package in /usr/share/doc/<package>/copyright,
# in the machine-readable format: made here from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _photoviewer_licence)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" _photoviewer_licence "${_photoviewer_licence}")
string(REGEX REPLACE "\n+$" "" _photoviewer_licence "${_photoviewer_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" _photoviewer_licence "${_photoviewer_licence}")
string(REGEX REPLACE "\n" "\n " _photoviewer_licence "${_photoviewer_licence}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: photoviewer
Source: ${PHOTOVIEWER_HOMEPAGE}

Files: *
Copyright: 2026 The photoviewer authors
License: Expat
 ${_photoviewer_licence}
")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME photoviewer)
set(CPACK_PACKAGE_VENDOR "The photoviewer authors")
set(CPACK_PACKAGE_CONTACT "${PHOTOVIEWER_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PHOTOVIEWER_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for a catalogue of photos")
set(CPACK_PACKAGE_DESCRIPTION
"photoviewer shows the photos listed in the catalogue photos.xml of the
current folder: their labels in a list, and the selected photo with its
label, place, date and theme. Its interface is in French.
.
photoviewer-catalogue writes such a catalogue for a folder of pictures,
with the dates the photos were taken from their Exif data.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PHOTOVIEWER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
