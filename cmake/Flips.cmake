# Flips, the real patcher our patches are compared with, built once with the build from its
# source beside the project (tests and benchmarks only: never shipped, its code never copied).
# mmx2gfx_use_flips(target) gives the target FLIPS_PROGRAM, the program's path, or "" where the
# source is not there or this build cannot run make (cross-compiled, or on Windows).
set(MMX2GFX_FLIPS_SOURCE ${PROJECT_SOURCE_DIR}/../shared/tools/flips)
set(MMX2GFX_FLIPS_DIR ${PROJECT_BINARY_DIR}/flips)

function(mmx2gfx_use_flips target)
  find_program(MMX2GFX_MAKE make)
  find_program(MMX2GFX_SH sh)
  if(CMAKE_CROSSCOMPILING OR WIN32 OR NOT MMX2GFX_MAKE OR NOT MMX2GFX_SH OR NOT EXISTS ${MMX2GFX_FLIPS_SOURCE}/Makefile)
    target_compile_definitions(${target} PRIVATE FLIPS_PROGRAM="")
    return()
  endif()
  if(NOT TARGET flips_patcher)
    # Built in a copy, as its Makefile writes beside its sources; a failed build leaves no program,
    # which the tests that need it report.
    add_custom_command(OUTPUT ${MMX2GFX_FLIPS_DIR}/flips
      COMMAND ${MMX2GFX_SH} -c "rm -rf '${MMX2GFX_FLIPS_DIR}' && cp -R '${MMX2GFX_FLIPS_SOURCE}' '${MMX2GFX_FLIPS_DIR}' && chmod -R u+w '${MMX2GFX_FLIPS_DIR}' && '${MMX2GFX_MAKE}' -C '${MMX2GFX_FLIPS_DIR}' TARGET=cli CFLAGS=-O2 >'${MMX2GFX_FLIPS_DIR}.log' 2>&1 || echo 'Flips did not build: see ${MMX2GFX_FLIPS_DIR}.log'"
      DEPENDS ${MMX2GFX_FLIPS_SOURCE}/Makefile
      COMMENT "Building Flips for the patch comparisons"
      VERBATIM)
    add_custom_target(flips_patcher DEPENDS ${MMX2GFX_FLIPS_DIR}/flips)
  endif()
  add_dependencies(${target} flips_patcher)
  target_compile_definitions(${target} PRIVATE FLIPS_PROGRAM="${MMX2GFX_FLIPS_DIR}/flips")
endfunction()
