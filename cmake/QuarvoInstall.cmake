# Where the programs and their data go on installation, and the Debian package built from the same rules.
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(quarvo_data ${CMAKE_INSTALL_DATADIR}/quarvo-backup)

install(TARGETS quarvo-backup quarvo-backup-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Hilfe DESTINATION ${quarvo_data})

# Menu entry, its picture in every hicolor size, and the software-centre description.
install(FILES ${packaging}/de.quarvo.Backup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/icons/de.quarvo.Backup.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(quarvo_icon_sizes 16 22 24 32 48 64 128 256)
set(quarvo_icon_dir ${CMAKE_BINARY_DIR}/icons)
set(quarvo_icon_pngs)
foreach(size IN LISTS quarvo_icon_sizes)
  list(APPEND quarvo_icon_pngs ${quarvo_icon_dir}/${size}x${size}/apps/de.quarvo.Backup.png)
endforeach()
# The renderer stays free of the sanitizers: it only draws at build time.
add_executable(quarvo_render_icons ${packaging}/icons/RenderIcons.cpp)
target_link_libraries(quarvo_render_icons PRIVATE Qt6::Gui)
add_custom_command(
  OUTPUT ${quarvo_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:quarvo_render_icons>
          ${packaging}/icons/de.quarvo.Backup.svg ${quarvo_icon_dir} ${quarvo_icon_sizes}
  DEPENDS quarvo_render_icons ${packaging}/icons/de.quarvo.Backup.svg
  COMMENT "Programmsymbol in den hicolor-Größen")
add_custom_target(quarvo_icons ALL DEPENDS ${quarvo_icon_pngs})
install(DIRECTORY ${quarvo_icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor FILES_MATCHING PATTERN "*.png")

set(QUARVO_SCREENSHOT_URL "https://www.quarvo.de/backup/screenshots" CACHE STRING
    "Where the pictures of scripts/screenshots are published; the metadata names them below this address")
configure_file(${packaging}/de.quarvo.Backup.metainfo.xml.in ${CMAKE_BINARY_DIR}/de.quarvo.Backup.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/de.quarvo.Backup.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Head-less scheduling as a systemd user service. Its ExecStart names the installed program, so the unit is
# written at install time, when the prefix is known (cmake --install --prefix, or /usr inside the package).
install(CODE "
  set(QUARVO_CLI_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarvo-backup-cli\")
  configure_file(\"${packaging}/systemd/quarvo-backup.service.in\" \"${CMAKE_BINARY_DIR}/quarvo-backup.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/quarvo-backup.service DESTINATION lib/systemd/user)

# German manual pages.
install(FILES ${packaging}/man/quarvo-backup.1 ${packaging}/man/quarvo-backup-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME quarvo-backup)
set(CPACK_PACKAGE_VENDOR "Quarvo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sicherungssätze nach Zeitplan in ZIP-Archive sichern")
set(CPACK_PACKAGE_CONTACT "Quarvo <backup@quarvo.de>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quarvo.de/backup")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by shlibdeps: the German Qt texts and the SVG picture's renderer.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/debian/postinst ${packaging}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
