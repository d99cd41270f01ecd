# Installation layout, with the standard directories of GNUInstallDirs:
#   cmake --install BUILD [--prefix PREFIX]      (DESTDIR is honoured)
# The desktop entry, the AppStream metadata and the icons are named after
# the application's reverse-DNS id.
include(GNUInstallDirs)

set(PHOTOVIEWER_APP_ID io.github.photoviewer.PhotoViewer)
set(PHOTOVIEWER_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(TARGETS photoviewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PHOTOVIEWER_DATA_DIR}/${PHOTOVIEWER_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PHOTOVIEWER_DATA_DIR}/${PHOTOVIEWER_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# hicolor/<size>x<size>/apps/<id>.png and hicolor/scalable/apps/<id>.svg,
# written by scripts/make-icon.
install(DIRECTORY ${PHOTOVIEWER_DATA_DIR}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PHOTOVIEWER_DATA_DIR}/man/photoviewer.1
              ${PHOTOVIEWER_DATA_DIR}/man/photoviewer-catalogue.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
