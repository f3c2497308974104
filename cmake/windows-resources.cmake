# The icon and the version resource of a Windows program, from
# resources/windows/program.rc.in: every installed program shows the
# product's icon and version in Explorer and in its file properties.
#
#   tolvexa_windows_resources(TARGET DESCRIPTION)
function(tolvexa_windows_resources target description)
  set(TOLVEXA_RC_NAME ${target})
  set(TOLVEXA_RC_DESCRIPTION "${description}")
  set(TOLVEXA_RC_ICON ${PROJECT_SOURCE_DIR}/resources/tolvexa.ico)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon when it compiles the script; a new icon rebuilds it.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${TOLVEXA_RC_ICON})
endfunction()
