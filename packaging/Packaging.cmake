# Install layout and the Debian package.
#
#   lib/vornbase/            the programs and HelpOnVORNBase.pdf (Help opens the manual beside
#                            the executable), reached through symbolic links in bin/
#   share/vornbase/machines/ machine files for LinuxCNC and GRBL
#   share/applications/, share/icons/, share/mime/packages/
#                            the desktop entry, the icon and the project file type (.PRE)
#
# `cpack -G DEB` (or scripts/package.sh) makes vornbase_VERSION_ARCH.deb; its library
# dependencies come from dpkg-shlibdeps on the installed programs.
include(GNUInstallDirs)

set(VORN_PROGRAM_DIR lib/vornbase)  # not multiarch: programs, not libraries
set(VORN_MACHINE_DIR ${CMAKE_INSTALL_DATADIR}/vornbase/machines)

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

install(TARGETS vornbase-cli RUNTIME DESTINATION ${VORN_PROGRAM_DIR})
set(vorn_linked_programs vornbase-cli)
if(TARGET vornbase)
  install(TARGETS vornbase RUNTIME DESTINATION ${VORN_PROGRAM_DIR})
  install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/HelpOnVORNBase.pdf
          DESTINATION ${VORN_PROGRAM_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornbase.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornbase.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornbase-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vornbase.xml)
  list(APPEND vorn_linked_programs vornbase)
endif()
install(FILES ${vorn_machine_files} DESTINATION ${VORN_MACHINE_DIR})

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
set(CPACK_PACKAGE_CONTACT "VORN Base maintainers <vornbase@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CAM program for manhole prebenches")
set(CPACK_PACKAGE_DESCRIPTION
    "VORN Base builds the round base block of a sewer manhole (the prebench) from a few dozen \
values, computes ball-end milling tool paths, writes G-code, simulates the milling and exports \
STL and DXF outlines for hot-wire cutting. Desktop program and command line.")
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
