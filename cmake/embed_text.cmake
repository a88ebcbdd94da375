# Writes OUTPUT, a header that holds text files as string views, so that a program carries them
# with nothing to find at run time: -DOUTPUT=header -DNAMES="kName;..." -DFILES="file;...".
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
set(header "// Made by cmake/embed_text.cmake from the files named below: edit those.\n#pragma once\n\n#include <string_view>\n")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," array "${hex}")
  get_filename_component(shown "${file}" NAME)
  string(APPEND header "\n// ${shown}\ninline constexpr char ${name}Bytes[] = {${array}};\n"
                       "inline constexpr std::string_view ${name}(${name}Bytes, ${bytes});\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${header}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
