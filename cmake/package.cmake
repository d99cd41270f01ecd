# The Debian package, made by CPack from the install rules:
#   cpack -G DEB      (in a build directory; scripts/package does it all)
# Its dependencies are found by dpkg-shlibdeps (package dpkg-dev).

# The project has no homepage and no address: the package names none, and
# its maintainer is whoever makes it, found when cpack runs (packager.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)

# The Debian changelog, signed by the same person when it is installed.
# Its latest entry must be this version.
set(PHOTOVIEWER_CHANGELOG_IN ${PHOTOVIEWER_DATA_DIR}/changelog.in)
file(STRINGS ${PHOTOVIEWER_CHANGELOG_IN} _photoviewer_entry LIMIT_COUNT 1)
string(REPLACE "." "\\." _photoviewer_version "${PROJECT_VERSION}")
if(NOT _photoviewer_entry MATCHES "^photoviewer \\(${_photoviewer_version}\\) ")
    message(FATAL_ERROR "The latest entry of ${PHOTOVIEWER_CHANGELOG_IN} is not version "
                        "${PROJECT_VERSION}: ${_photoviewer_entry}")
endif()
install(CODE "
    set(PHOTOVIEWER_CHANGELOG_IN \"${PHOTOVIEWER_CHANGELOG_IN}\")
    set(PHOTOVIEWER_CHANGELOG_WORK \"${PROJECT_BINARY_DIR}/changelog\")
    set(PHOTOVIEWER_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/changelog.cmake\")
")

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

Files: *
Copyright: 2026 The photoviewer authors
License: Expat
 ${_photoviewer_licence}
")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME photoviewer)
set(CPACK_PACKAGE_VENDOR "The photoviewer authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for a catalogue of photos")
set(CPACK_PACKAGE_DESCRIPTION
"photoviewer shows the photos listed in the catalogue photos.xml of the
current folder: their labels in a list, and the selected photo with its
label, place, date and theme. Its interface is in French.
.
photoviewer-open, the program of its desktop entry, starts it on a
catalogue opened in the file manager, or asks for the folder first.
.
photoviewer-catalogue writes such a catalogue for a folder of pictures,
with the dates the photos were taken from their Exif data.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
