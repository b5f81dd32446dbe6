# The user manual: docs/manual.md typeset as HelpOnVORNBase.pdf beside the programs at build
# time, by a small Qt tool (QTextDocument reads the Markdown, QPdfWriter writes the PDF).
find_package(Qt6 REQUIRED COMPONENTS Gui)

add_executable(vornbase-manual-pdf ${PROJECT_SOURCE_DIR}/docs/tool/ManualPdf.cpp)
target_link_libraries(vornbase-manual-pdf PRIVATE Qt6::Gui)
# A build tool, not part of the program.
set_target_properties(vornbase-manual-pdf PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_BINARY_DIR}/tools)

file(GLOB vorn_manual_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/pictures/*.png)
set(VORN_MANUAL_PDF ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/HelpOnVORNBase.pdf)
add_custom_command(
  OUTPUT ${VORN_MANUAL_PDF}
  COMMAND vornbase-manual-pdf ${PROJECT_SOURCE_DIR}/docs/manual.md ${VORN_MANUAL_PDF}
  DEPENDS vornbase-manual-pdf ${PROJECT_SOURCE_DIR}/docs/manual.md ${vorn_manual_pictures}
  COMMENT "Typesetting the user manual HelpOnVORNBase.pdf"
  VERBATIM)
add_custom_target(vornbase-manual ALL DEPENDS ${VORN_MANUAL_PDF})
add_dependencies(vornbase vornbase-manual)
