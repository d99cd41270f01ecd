# Read by cpack as it makes the package: the maintainer is the person who
# makes it (see packager.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/packager.cmake)
photoviewer_packager(_photoviewer_packager)
set(CPACK_PACKAGE_CONTACT "${_photoviewer_packager}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_photoviewer_packager}")
