# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed_text.cmake:
# a header holding the file's bytes as `NAME` (a std::string_view).
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(LENGTH "${content}" hex_length)
math(EXPR length "${hex_length} / 2")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#pragma once\n#include <string_view>\n\n"
  "namespace embedded_text {\ninline constexpr unsigned char ${NAME}_bytes[] = {${bytes}0};\n}\n\n"
  "inline std::string_view ${NAME}() {\n"
  "  return {reinterpret_cast<const char*>(embedded_text::${NAME}_bytes), ${length}};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
