# Installing and packaging the app: the executable, its menu entry, the hicolor
# icons of the configuration's icon list, the AppStream metainfo and the manual
# page; `make package` turns the same layout into a Debian package.
include(GNUInstallDirs)

set(TAVIZO_APP_ID com.tavizo.desktop)

install(TARGETS tavizo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavizo_webext LIBRARY DESTINATION ${TAVIZO_WEBEXT_INSTALL_DIR})

# The menu entry names the installed program by its absolute path, worked out
# when installing: where the prefix's bin folder is not on PATH (~/.local/bin
# until the next login) the menu would drop an entry that says just `tavizo`.
install(CODE "
  set(TAVIZO_DESKTOP_ENTRY \"${PROJECT_SOURCE_DIR}/packaging/${TAVIZO_APP_ID}.desktop\")
  set(TAVIZO_DESKTOP_STAGE \"${CMAKE_CURRENT_BINARY_DIR}/desktop-entry\")
  set(TAVIZO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TAVIZO_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_desktop_entry.cmake\")
")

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

# Software centres list the app from its AppStream metainfo.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TAVIZO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Compressed the way Debian wants them (gzip -9, no name or time stamp inside),
# so the package's bytes do not change from one build to the next.
function(tavizo_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(tavizo_manual ${CMAKE_CURRENT_BINARY_DIR}/tavizo.1.gz)
tavizo_gzip(${PROJECT_SOURCE_DIR}/packaging/tavizo.1 ${tavizo_manual})
install(FILES ${tavizo_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian asks every package for its copyright and a compressed changelog.
set(tavizo_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
tavizo_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${tavizo_changelog})
add_custom_target(tavizo_package_docs ALL DEPENDS ${tavizo_changelog} ${tavizo_manual})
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
# The libraries the program links are found by dpkg-shlibdeps and added to
# these. The page's audio runs through GStreamer inside the web engine, which
# loads its elements only when they are used: speech playback and voice
# recording need them, the recorder the bad plugins too, yet nothing fails
# before the user presses the voice button.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav")
# Links, folders and programs open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
