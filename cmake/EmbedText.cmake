# Turns a file into a C++ source that defines its bytes as a string constant returned by
# tilewick::<FUNCTION>(), declared in <HEADER>.
file(READ ${INPUT} CONTENT HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${CONTENT}")
file(WRITE ${OUTPUT} "#include \"${HEADER}\"\n"
  "namespace tilewick {\nnamespace {\nconst char kEmbedded[] = {${BYTES} 0};\n}\n"
  "std::string_view ${FUNCTION}() { return {kEmbedded, sizeof(kEmbedded) - 1}; }\n}\n")
