# Installation layout, with the standard directories of GNUInstallDirs:
#   cmake --install BUILD [--prefix PREFIX]      (DESTDIR is honoured)
# The desktop entry, the AppStream metadata and the icons are named after
# the application's reverse-DNS id.
include(GNUInstallDirs)

set(PHOTOVIEWER_APP_ID io.github.photoviewer.PhotoViewer)
set(PHOTOVIEWER_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(TARGETS photoviewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The decoding helper, which the programs find beside their bin folder.
install(TARGETS photoviewer-decode RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/photoviewer)
install(FILES ${PHOTOVIEWER_DATA_DIR}/${PHOTOVIEWER_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PHOTOVIEWER_DATA_DIR}/${PHOTOVIEWER_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# hicolor/<size>x<size>/apps/<id>.png and hicolor/scalable/apps/<id>.svg,
# written by scripts/make-icon.
install(DIRECTORY ${PHOTOVIEWER_DATA_DIR}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The MIME type of catalogues (files named photos.xml), which the desktop
# entry declares, so that file managers open them with the viewer.
install(FILES ${PHOTOVIEWER_DATA_DIR}/mime/${PHOTOVIEWER_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# Man pages are installed compressed, as Debian wants them, with gzip -9n
# (no name, no time stamp inside) so that a page always makes the same file.
find_program(PHOTOVIEWER_GZIP gzip REQUIRED)
set(_photoviewer_pages)
foreach(_page photoviewer photoviewer-catalogue photoviewer-open)
    set(_page_gz ${PROJECT_BINARY_DIR}/man/${_page}.1.gz)
    add_custom_command(OUTPUT ${_page_gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${PHOTOVIEWER_DATA_DIR}/man/${_page}.1 ${PROJECT_BINARY_DIR}/man/${_page}.1
        COMMAND ${PHOTOVIEWER_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${_page}.1
        DEPENDS ${PHOTOVIEWER_DATA_DIR}/man/${_page}.1
        COMMENT "Compressing the man page ${_page}(1)")
    list(APPEND _photoviewer_pages ${_page_gz})
endforeach()
# The French pages, for a French locale, as the program speaks; the English
# ones above for man without one.
set(_photoviewer_fr_pages)
foreach(_page photoviewer photoviewer-catalogue photoviewer-open)
    set(_page_gz ${PROJECT_BINARY_DIR}/man/fr/${_page}.1.gz)
    add_custom_command(OUTPUT ${_page_gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${PHOTOVIEWER_DATA_DIR}/man/fr/${_page}.1 ${PROJECT_BINARY_DIR}/man/fr/${_page}.1
        COMMAND ${PHOTOVIEWER_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/fr/${_page}.1
        DEPENDS ${PHOTOVIEWER_DATA_DIR}/man/fr/${_page}.1
        COMMENT "Compressing the French man page ${_page}(1)")
    list(APPEND _photoviewer_fr_pages ${_page_gz})
endforeach()
add_custom_target(photoviewer_man_pages ALL DEPENDS ${_photoviewer_pages} ${_photoviewer_fr_pages})
install(FILES ${_photoviewer_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_photoviewer_fr_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
