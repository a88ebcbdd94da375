# The whole edit cycle on the demo image: extract, edit three graphics files, insert,
# extract again and show that the edited files came back byte for byte.
# Variables: DEMO_ROM_TOOL, DESCOMPRESSOR, COMPRESSOR, WORK_DIR.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(edited grafico_86fa01.bin grafico_86fa60.bin grafico_86fd35.bin)

function(step)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" INPUT_FILE "${WORK_DIR}/answer.txt"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "falhou (${status}): ${ARGN}")
  endif()
endfunction()

file(WRITE "${WORK_DIR}/answer.txt" "s\n")
message(STATUS "1. gerar a ROM de demonstração")
step("${DEMO_ROM_TOOL}" make demo.smc)
message(STATUS "2. extrair")
step("${DESCOMPRESSOR}" -i demo.smc)
message(STATUS "3. editar ${edited}")
set(edited_paths "")
foreach(name IN LISTS edited)
  list(APPEND edited_paths "arquivos/${name}")
endforeach()
step("${DEMO_ROM_TOOL}" edit ${edited_paths})
file(COPY "${WORK_DIR}/arquivos/" DESTINATION "${WORK_DIR}/editados")
message(STATUS "4. inserir")
step("${COMPRESSOR}")
message(STATUS "5. extrair de novo (responde s à pergunta de sobrescrever)")
step("${DESCOMPRESSOR}" -i demo.smc)
message(STATUS "6. comparar")
file(GLOB files RELATIVE "${WORK_DIR}/editados" "${WORK_DIR}/editados/*.bin")
list(LENGTH files count)
foreach(name IN LISTS files)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/editados/${name}"
                          "${WORK_DIR}/arquivos/${name}" RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${name} não voltou igual")
  endif()
endforeach()
message(STATUS "Os ${count} arquivos, os 3 editados incluídos, voltaram byte a byte da ROM reescrita.")
