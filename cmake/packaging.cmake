# What `make dist` packs (scripts/dist.sh runs CPack on both builds): from the Windows build a setup program
# (NSIS, per user) and a portable zip of Karrowen.exe, README.txt and LICENCES.txt; from the Linux build a
# Debian package. Every form takes the project's version and carries the texts of licences/.
set(CPACK_PACKAGE_NAME Karrowen)
set(CPACK_PACKAGE_VENDOR "The Karrowen authors")
set(CPACK_PACKAGE_CONTACT "The Karrowen authors <dev@karrowen.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person horror game in an abandoned toy factory")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Karrowen)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Per generator: the file names, and the NSIS template's signing script.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
set(CPACK_KARROWEN_SIGN ${PROJECT_SOURCE_DIR}/scripts/sign.sh)

set(KARROWEN_LICENCE_FILES ${PROJECT_SOURCE_DIR}/licences/list.txt ${PROJECT_SOURCE_DIR}/scripts/licences.js)
file(GLOB KARROWEN_LICENCE_TEXTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/licences/*.txt)

if(WIN32)
  # README.txt and LICENCES.txt; dist.sh adds Karrowen.exe, signed or not, and hands the folder to CPack.
  set(KARROWEN_RELEASE_FILES ${CMAKE_BINARY_DIR}/release-files)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${KARROWEN_RELEASE_FILES}/README.txt @ONLY)
  # Written while configuring, as CPack wants the setup's licence page to exist then; a change to the texts
  # configures again.
  execute_process(COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/scripts/licences.js
                          --out ${KARROWEN_RELEASE_FILES}/LICENCES.txt --bom COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KARROWEN_LICENCE_FILES} ${KARROWEN_LICENCE_TEXTS})

  set(CPACK_GENERATOR "NSIS;ZIP")
  set(CPACK_INSTALL_CMAKE_PROJECTS "")
  set(CPACK_KARROWEN_EXE Karrowen.exe)
  set(CPACK_KARROWEN_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(CPACK_NSIS_PACKAGE_NAME Karrowen)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Karrowen)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/launcher/resources/karrowen.ico)
  set(CPACK_RESOURCE_FILE_LICENSE ${KARROWEN_RELEASE_FILES}/LICENCES.txt)
  # packaging/NSIS.template.in, ours, is found before CMake's
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging)
else()
  # The Debian package: the launcher where Debian puts games, with the desktop entry and icons of `make install`.
  set(KARROWEN_PKG ${CMAKE_BINARY_DIR}/package)
  set(BINDIR /usr/games)
  configure_file(${PROJECT_SOURCE_DIR}/launcher/resources/karrowen.desktop ${KARROWEN_PKG}/karrowen.desktop @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/invalid.karrowen.Karrowen.metainfo.xml.in
                 ${KARROWEN_PKG}/invalid.karrowen.Karrowen.metainfo.xml @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/karrowen.6.in ${KARROWEN_PKG}/karrowen.6 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${KARROWEN_PKG}/changelog @ONLY)
  find_program(GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${KARROWEN_PKG}/copyright ${KARROWEN_PKG}/karrowen.6.gz ${KARROWEN_PKG}/changelog.gz
    COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/scripts/licences.js --out ${KARROWEN_PKG}/copyright
    # -n: no name or time stamp inside, so the same sources give the same package
    COMMAND ${GZIP} -9nf -k ${KARROWEN_PKG}/karrowen.6 ${KARROWEN_PKG}/changelog
    DEPENDS ${KARROWEN_LICENCE_FILES} ${KARROWEN_LICENCE_TEXTS} ${KARROWEN_PKG}/karrowen.6 ${KARROWEN_PKG}/changelog
    VERBATIM)
  add_custom_target(package_files ALL DEPENDS ${KARROWEN_PKG}/copyright ${KARROWEN_PKG}/karrowen.6.gz)

  install(TARGETS karrowen RUNTIME DESTINATION games)
  install(FILES ${KARROWEN_PKG}/karrowen.desktop DESTINATION share/applications)
  # every size the launcher's icon is drawn at (scripts/draw_icon.py)
  file(GLOB KARROWEN_ICONS ${PROJECT_SOURCE_DIR}/launcher/resources/icon-*.png)
  foreach(icon ${KARROWEN_ICONS})
    string(REGEX REPLACE ".*/icon-([0-9]+)\\.png$" "\\1" s ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${s}x${s}/apps RENAME karrowen.png)
  endforeach()
  install(FILES ${KARROWEN_PKG}/invalid.karrowen.Karrowen.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${KARROWEN_PKG}/karrowen.6.gz DESTINATION share/man/man6)
  install(FILES ${KARROWEN_PKG}/copyright ${KARROWEN_PKG}/changelog.gz DESTINATION share/doc/karrowen)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_NAME karrowen)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libcurl is opened at run time (platform/posix.cpp), where dpkg-shlibdeps cannot see it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium | google-chrome-stable | microsoft-edge-stable | brave-browser")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Lines under 80 columns, as Debian's tools show them; a blank line separates paragraphs.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Karrowen is played over six nights in the abandoned Karrowen Toys factory,"
    "where the animatronic units still walk. Each night has its own layout,"
    "objective and units, light and noise draw them, and a story with five"
    "endings runs between the nights."
    ""
    "The game runs in an installed Chromium-family browser, which the launcher"
    "opens as one full-screen window.")
endif()

include(CPack)
