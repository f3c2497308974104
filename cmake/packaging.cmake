# The Debian package (scripts/package builds it with `cpack -G DEB`): every
# installed file of the build, with dependencies read from the binaries.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvexa)
set(CPACK_PACKAGE_VENDOR "Tolvexa")
set(TOLVEXA_PACKAGE_MAINTAINER "Tolvexa developers <developers@tolvexa.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TOLVEXA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor and query tool for the peers of a quorin edge")
# The extended description; CPack puts the summary above it and indents it
# as Debian's control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Every machine of a quorin peer-to-peer virtual network runs an edge daemon
that answers management requests on UDP 127.0.0.1:5644. The programs of this
package talk to that port.

tolvexa-monitor opens a desktop window that lists the peers the local edge
knows, refreshed every 2 seconds, searchable and sortable. tolvexa-query is
the command-line tool for the same port: tables of peers and supernodes,
JSON output of any other command, and read, write and subscribe requests.
tolvexa-edge-sim simulates the edge's management port, for tests and
demonstrations.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in Chinese (menus, standard buttons, messages), which the
# window loads from Qt's translations folder; no library links them, so
# dpkg-shlibdeps cannot find the need. Added to what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qttranslations5-l10n")
set(CPACK_STRIP_FILES ON)
# Files are staged with DESTDIR under the configured prefix, so install
# rules that write the prefix into a file (the desktop entry's Path=) see
# the installed one, /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
# Debian's documentation conventions, applied to the staged files: man
# pages and the changelog compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-staging.cmake)

# The package's copyright file and changelog (Debian's format, which the
# package tools read). The changelog's one entry is for this version, dated
# when the build was configured (SOURCE_DATE_EPOCH, when set, fixes it).
if(NOT WIN32)
  string(TIMESTAMP TOLVEXA_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/docs/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${PROJECT_BINARY_DIR}/changelog
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The systemd services and timers that keep a metrics file for
  # node_exporter (one edge, or one per instance of the templates), as
  # examples to copy: not installed as units, so nothing is enabled.
  # A service runs the tool where this build installs it: each NAME.in is
  # written as NAME with the install prefix's program folder in it.
  file(GLOB unit_templates CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/systemd/*.service.in)
  file(GLOB timers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/systemd/*.timer)
  set(units ${timers})
  foreach(template ${unit_templates})
    get_filename_component(unit ${template} NAME)
    string(REGEX REPLACE "\\.in$" "" unit ${unit})
    configure_file(${template} ${PROJECT_BINARY_DIR}/contrib/systemd/${unit} @ONLY)
    list(APPEND units ${PROJECT_BINARY_DIR}/contrib/systemd/${unit})
  endforeach()
  install(FILES ${units} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

include(CPack)
