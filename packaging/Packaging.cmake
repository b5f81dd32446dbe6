# Install layout and the Debian package.
#
#   lib/vornbase/            the programs, reached through symbolic links in bin/
#   share/doc/vornbase/      HelpOnVORNBase.pdf (Help looks beside the executable first, as in
#                            a build tree, then here), copyright, changelog.gz
#   share/doc-base/          vornbase-manual: the manual in the documentation index
#   share/man/man1/          vornbase.1.gz and vornbase-cli.1.gz, made from their --help
#   share/vornbase/machines/ machine files for LinuxCNC and GRBL
#   share/applications/, share/icons/, share/mime/packages/
#                            the desktop entry, the icon, the project file type (.PRE) and the
#                            G-code file type (.NC)
#
# `cpack -G DEB` (or scripts/package.sh) makes vornbase_VERSION_ARCH.deb; its library
# dependencies come from dpkg-shlibdeps on the installed programs.
include(GNUInstallDirs)

set(VORN_PROGRAM_DIR lib/vornbase)  # not multiarch: programs, not libraries
set(VORN_MACHINE_DIR ${CMAKE_INSTALL_DATADIR}/vornbase/machines)
set(VORN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vornbase)  # Debian's name, not PROJECT_NAME
set(VORN_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(VORN_PACKAGE_MAINTAINER_DEFAULT "VORN Base Maintainers <maintainers@vornbase.example>")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})  # the usual Debian maintainer settings
  set(VORN_PACKAGE_MAINTAINER_DEFAULT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(VORN_PACKAGE_MAINTAINER "${VORN_PACKAGE_MAINTAINER_DEFAULT}"
    CACHE STRING "Maintainer field of the Debian package: \"Name <address>\"")

# Files of the documentation folder made at build time, compressed as Debian wants them
# (gzip -9, no name or time stamp, so the package is reproducible).
set(VORN_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
find_program(VORN_GZIP gzip REQUIRED)
find_program(VORN_HELP2MAN help2man REQUIRED)
set(VORN_CHANGELOG_GZ ${VORN_PACKAGING_OUT}/changelog.gz)
add_custom_command(
  OUTPUT ${VORN_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
          ${VORN_PACKAGING_OUT}/changelog
  COMMAND ${VORN_GZIP} -9nf ${VORN_PACKAGING_OUT}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)

# The package version is the version the programs report; the changelog's newest entry names it.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog vorn_changelog_head LIMIT_COUNT 1)
if(NOT vorn_changelog_head MATCHES "^vornbase \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog must start with an entry for version "
                      "${PROJECT_VERSION}, found: ${vorn_changelog_head}")
endif()

# Manual pages from each program's --help and --version (help2man runs the built program).
# NAME: the program's one-line description, as the man page index shows it.
function(vorn_man_page program description)
  set(page ${VORN_PACKAGING_OUT}/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            --unset=QT_QPA_PLATFORM ${VORN_HELP2MAN} --no-info --section=1
            "--name=${description}" --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${VORN_GZIP} -9nf ${page}
    DEPENDS ${program}
    COMMENT "Writing the manual page ${program}.1"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY VORN_MAN_PAGES ${page}.gz)
endfunction()

# Machine files, built from their texts by the command line itself.
set(VORN_MACHINES_OUT ${CMAKE_BINARY_DIR}/machines)
file(GLOB vorn_machine_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/machines/*.header
     ${PROJECT_SOURCE_DIR}/machines/*.tail)
set(vorn_machine_files "")
foreach(text ${vorn_machine_texts})
  get_filename_component(name ${text} NAME_WE)
  list(APPEND vorn_machine_files ${VORN_MACHINES_OUT}/${name}.MAC)
endforeach()
list(REMOVE_DUPLICATES vorn_machine_files)
add_custom_command(
  OUTPUT ${vorn_machine_files}
  COMMAND ${PROJECT_SOURCE_DIR}/machines/make-machines.sh $<TARGET_FILE:vornbase-cli>
          ${VORN_MACHINES_OUT}
  DEPENDS vornbase-cli ${PROJECT_SOURCE_DIR}/machines/make-machines.sh ${vorn_machine_texts}
  COMMENT "Building the machine files for LinuxCNC and GRBL"
  VERBATIM)
add_custom_target(vornbase-machines ALL DEPENDS ${vorn_machine_files})

vorn_man_page(vornbase-cli "VORN Base command line: prebench models, tool paths and G-code")
if(TARGET vornbase)
  vorn_man_page(vornbase "VORN Base desktop program: CAM for manhole prebenches")
  # Help finds the installed manual from the program's own folder.
  file(RELATIVE_PATH VORN_DOC_DIR_FROM_PROGRAM_DIR /${VORN_PROGRAM_DIR} /${VORN_DOC_DIR})
  set_property(
    SOURCE ${PROJECT_SOURCE_DIR}/app/desktop/commands/ManualLocation.cpp TARGET_DIRECTORY
           vorn_desktop APPEND PROPERTY COMPILE_DEFINITIONS
                               VORN_DOC_DIR_FROM_PROGRAM_DIR="${VORN_DOC_DIR_FROM_PROGRAM_DIR}")
endif()
get_property(vorn_man_pages GLOBAL PROPERTY VORN_MAN_PAGES)
add_custom_target(vornbase-docs ALL DEPENDS ${vorn_man_pages} ${VORN_CHANGELOG_GZ})

install(TARGETS vornbase-cli RUNTIME DESTINATION ${VORN_PROGRAM_DIR})
set(vorn_linked_programs vornbase-cli)
if(TARGET vornbase)
  install(TARGETS vornbase RUNTIME DESTINATION ${VORN_PROGRAM_DIR})
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/HelpOnVORNBase.pdf DESTINATION ${VORN_DOC_DIR})
  # Registers the manual with the system's documentation index (doc-base).
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/vornbase-manual.doc-base
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base RENAME vornbase-manual)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornbase.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornbase.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornbase-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vornbase.xml)
  list(APPEND vorn_linked_programs vornbase)
endif()
install(FILES ${vorn_machine_files} DESTINATION ${VORN_MACHINE_DIR})
install(FILES ${vorn_man_pages} DESTINATION ${VORN_MAN_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${VORN_CHANGELOG_GZ}
        DESTINATION ${VORN_DOC_DIR})

# bin/PROGRAM -> ../lib/vornbase/PROGRAM (relative, so the tree can be moved or packaged).
file(RELATIVE_PATH vorn_bin_to_programs /${CMAKE_INSTALL_BINDIR} /${VORN_PROGRAM_DIR})
foreach(program ${vorn_linked_programs})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(REMOVE \"\${bin}/${program}\")
    file(CREATE_LINK \"${vorn_bin_to_programs}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${program} -> ${vorn_bin_to_programs}/${program}\")")
endforeach()

set(CPACK_PACKAGE_NAME vornbase)
set(CPACK_PACKAGE_VENDOR "VORN")
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CAM program for manhole prebenches")
# One line of the control file per line here: Debian wants them shorter than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "VORN Base builds the round base block of a sewer manhole (the prebench) from\n"
  "a few dozen values, computes ball-end milling tool paths, writes G-code,\n"
  "simulates the milling and exports STL and DXF outlines for hot-wire cutting.\n"
  "Desktop program and command line.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's platform plugins (window and
# offscreen drawing) and Mesa's drivers (OpenGL without a graphics card of its own).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, linuxcnc-uspace")
set(CPACK_STRIP_FILES ON)
include(CPack)
