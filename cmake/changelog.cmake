# Run by the install step (cmake --install, cpack): writes the Debian
# changelog from PHOTOVIEWER_CHANGELOG_IN, signed by whoever makes the
# installation, into PHOTOVIEWER_CHANGELOG_WORK, compresses it as Debian
# wants (gzip -9n: the most compression, no name or time stamp inside) and
# installs it into the documentation folder PHOTOVIEWER_DOCDIR.
include(${CMAKE_CURRENT_LIST_DIR}/packager.cmake)
photoviewer_packager(PHOTOVIEWER_PACKAGER)
configure_file(${PHOTOVIEWER_CHANGELOG_IN} ${PHOTOVIEWER_CHANGELOG_WORK}/changelog @ONLY)
execute_process(COMMAND gzip -9nf changelog WORKING_DIRECTORY ${PHOTOVIEWER_CHANGELOG_WORK}
                RESULT_VARIABLE _photoviewer_gzip)
if(NOT _photoviewer_gzip EQUAL 0)
    message(FATAL_ERROR "gzip of the changelog failed: ${_photoviewer_gzip}")
endif()
if(IS_ABSOLUTE "${PHOTOVIEWER_DOCDIR}")
    set(_photoviewer_docdir "${PHOTOVIEWER_DOCDIR}")
else()
    set(_photoviewer_docdir "${CMAKE_INSTALL_PREFIX}/${PHOTOVIEWER_DOCDIR}")
endif()
file(INSTALL DESTINATION "${_photoviewer_docdir}" TYPE FILE
     FILES ${PHOTOVIEWER_CHANGELOG_WORK}/changelog.gz)
