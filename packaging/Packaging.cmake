# Installation where a Debian system keeps a game, and a .deb through CPack that
# lintian accepts: the programs in games/, their manual pages, a machine-readable
# copyright file, a changelog, the desktop entry, icons and AppStream metadata.
include(GNUInstallDirs)

set(ZEMK_VERSION 1.0.0)
set(ZEMK_MAINTAINER "ZEMK developers <zemk@example.org>" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\"")
set(ZEMK_APPSTREAM_ID org.example.zemk CACHE STRING
    "AppStream component ID, the reverse domain name of whoever distributes ZEMK")
set(ZEMK_INSTALL_GAMESDIR games CACHE PATH
    "Where the three programs are installed, under the prefix (games, as Debian wants, or bin)")
set(zemk_doc ${CMAKE_INSTALL_DATADIR}/doc/zemk)
set(zemk_packaging ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS ZEMK ZEMKLAUNCH zemk-replay RUNTIME DESTINATION ${ZEMK_INSTALL_GAMESDIR})
# zemk-replay's video encoder, a module of the package's own, found from the program's
# folder. One folder below lib/zemk: a library right in lib/ or lib/*/ would have
# CPack call ldconfig, which lintian rejects for a private module.
if(TARGET zemk-replay-video)
  set(zemk_modules lib/zemk/modules)
  install(TARGETS zemk-replay-video LIBRARY DESTINATION ${zemk_modules})
  file(RELATIVE_PATH zemk_modules_from_games ${CMAKE_INSTALL_PREFIX}/${ZEMK_INSTALL_GAMESDIR}
       ${CMAKE_INSTALL_PREFIX}/${zemk_modules})
  target_compile_definitions(zemk_replay_lib PRIVATE ZEMK_VIDEO_MODULE_DIR="${zemk_modules_from_games}")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zemk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/LICENSES.md DESTINATION ${zemk_doc})

configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${zemk_packaging}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${zemk_packaging}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/zemk.metainfo.xml.in
               ${zemk_packaging}/${ZEMK_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${zemk_packaging}/copyright DESTINATION ${zemk_doc})
install(FILES ${zemk_packaging}/${ZEMK_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog, compressed as Debian wants them: the most, and
# without a time stamp, so that the same sources give the same package.
find_program(ZEMK_GZIP gzip REQUIRED)
set(zemk_compressed)
foreach(source IN ITEMS packaging/man/ZEMK.6 packaging/man/ZEMKLAUNCH.6 packaging/man/zemk-replay.6
                        ${zemk_packaging}/changelog)
  get_filename_component(input ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  get_filename_component(name ${source} NAME)
  set(output ${zemk_packaging}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${ZEMK_GZIP} ${input} ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND zemk_compressed ${output})
  if(name STREQUAL "changelog")
    install(FILES ${output} DESTINATION ${zemk_doc})
  else()
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  endif()
endforeach()
add_custom_target(zemk_package_files ALL DEPENDS ${zemk_compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemk)
set(CPACK_PACKAGE_VERSION ${ZEMK_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZEMK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEMK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Steer a tank across a hidden minefield (a faithful port of a DOS game)")
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
