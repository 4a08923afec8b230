# Installing and packaging the app: the executable, its desktop entry and the
# hicolor icons of the configuration's icon list; `make package` turns the same
# layout into a Debian package.
include(GNUInstallDirs)

set(TAVIZO_APP_ID com.tavizo.desktop)

install(TARGETS tavizo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TAVIZO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The configuration names 32x32, 128x128 and 128x128@2x; hicolor keeps a
# doubled size in its own "@2" folder.
foreach(icon 32x32:32x32 128x128:128x128 128x128@2x:128x128@2)
  string(REPLACE ":" ";" parts ${icon})
  list(GET parts 0 file)
  list(GET parts 1 folder)
  install(FILES ${PROJECT_SOURCE_DIR}/config/icons/${file}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}/apps
          RENAME ${TAVIZO_APP_ID}.png)
endforeach()

# Debian asks every package for its copyright and a compressed changelog.
set(tavizo_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${tavizo_changelog}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${tavizo_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(tavizo_changelog ALL DEPENDS ${tavizo_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${tavizo_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavizo COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavizo)
# The package carries the app's own version, the one its configuration names.
file(READ ${PROJECT_SOURCE_DIR}/config/tavizo.conf.json tavizo_conf)
string(JSON TAVIZO_APP_VERSION GET "${tavizo_conf}" version)
set(CPACK_PACKAGE_VERSION ${TAVIZO_APP_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavizo Team")
set(CPACK_PACKAGE_CONTACT "Tavizo Team <team@tavizo.invalid>")
# Debian's summary may not start with the package's own name.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated robot desktop companion")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavizo desktop companion: an animated robot pet that lives in a small\ntransparent, always-on-top window, talks in Indonesian or English and\nkeeps a life of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};package;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Audio in the page (MP3 speech, WebM/Opus recordings) is played by GStreamer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-good, gstreamer1.0-libav, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
