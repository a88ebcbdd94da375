# A Windows program's resources, made from the project's one version and the copyright line of
# LICENSE: its icon (cmake/mmx2gfx.ico, which tools/make_icon draws), a VERSIONINFO with its
# description, and its application manifest. Elsewhere nothing.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE MMX2GFX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9-]+ " "" MMX2GFX_HOLDER "${MMX2GFX_COPYRIGHT}")

function(mmx2gfx_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(MMX2GFX_PROGRAM ${target})
  set(MMX2GFX_DESCRIPTION "${description}")
  set(MMX2GFX_ICON ${PROJECT_SOURCE_DIR}/cmake/mmx2gfx.ico)
  set(MMX2GFX_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.manifest.in ${MMX2GFX_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # The resource compiler's inputs: a new icon or manifest makes the resources again.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS "${MMX2GFX_ICON};${MMX2GFX_MANIFEST}")
endfunction()
