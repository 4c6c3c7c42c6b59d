# What `cmake --install` puts under the prefix and how `cpack -G DEB` packs it (scripts/package.sh).
# The programs themselves are installed by src/app and tools/velentor-db.
set(VELENTOR_APP_ID org.velentor.Velentor)
set(VELENTOR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(FILES ${VELENTOR_PACKAGING_DIR}/${VELENTOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELENTOR_PACKAGING_DIR}/${VELENTOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELENTOR_PACKAGING_DIR}/${VELENTOR_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Man pages go in gzipped; -n keeps the file's name and time out, so the package is the same on every build.
set(velentor_man_pages)
foreach(page velentor.1 velentor-db.1)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9 -n -c '${VELENTOR_PACKAGING_DIR}/${page}' > '${gz}'"
    DEPENDS ${VELENTOR_PACKAGING_DIR}/${page}
    COMMENT "Compressing the man page ${page}" VERBATIM)
  list(APPEND velentor_man_pages ${gz})
endforeach()
add_custom_target(velentor_man_pages ALL DEPENDS ${velentor_man_pages})
install(FILES ${velentor_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME velentor)
set(CPACK_PACKAGE_VENDOR "Velentor")
set(CPACK_PACKAGE_CONTACT "Velentor maintainers <maintainers@velentor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "family medical records: analyses, densitometry, reminders, journals")
set(CPACK_PACKAGE_DESCRIPTION "Velentor keeps a family's medical records for life in one password-protected \
(SQLCipher) database file: laboratory analyses and bone densitometry charted against their reference ranges, \
reminders, medication, doctor-visit and neoplasm journals, spreadsheet export and a backup copy. Its texts are Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries come from the binaries (dpkg-shlibdeps); Qt's platform plugins are loaded at run time, so no
# binary names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring | kwalletmanager, libreoffice-calc")
include(CPack)
