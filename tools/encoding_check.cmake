# Names in other scripts, as a Windows program prints them redirected (here under Wine, where it
# has no console): in Windows-1252, "?" for what it lacks, never UTF-8 bytes amid the text.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 sixteen)
foreach(name "ハック" "gráfico")
  file(WRITE "${WORK}/${name}.bin" "${sixteen}${sixteen}")
  execute_process(COMMAND ${EMULATOR} "${CONVERSOR}" "${name}.bin" WORKING_DIRECTORY "${WORK}"
                  OUTPUT_FILE "${WORK}/said-${name}.txt" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "conversor ${name}.bin falhou (${status})")
  endif()
endforeach()
file(READ "${WORK}/said-ハック.txt" japanese HEX)
file(READ "${WORK}/said-gráfico.txt" accented HEX)
# "Gravado: ???.png" and "Gravado: gr" E1 "fico.png", each on its line.
string(FIND "${japanese}" "4772617661646f3a203f3f3f2e706e67" question)
string(FIND "${accented}" "4772617661646f3a206772e1666963" latin)
if(question EQUAL -1 OR latin EQUAL -1)
  message(FATAL_ERROR "os nomes não saíram em Windows-1252: [${japanese}] [${accented}]")
endif()
