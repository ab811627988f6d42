# Draws the application's SVG icon as PNG pictures of the given SIZES with RSVG_CONVERT and
# turns them into a C++ source defining tilewick::applicationIconPngs(), declared in HEADER.
# Pictures, not the SVG, travel in the binary: decoding a PNG needs none of the SVG renderer's
# several megabytes in the running client.
set(ARRAYS "")
set(ENTRIES "")
foreach(size IN LISTS SIZES)
  set(png ${OUTPUT}.${size}.png)
  execute_process(COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${INPUT}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not draw ${INPUT} at ${size} pixels")
  endif()
  file(READ ${png} CONTENT HEX)
  file(REMOVE ${png})
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${CONTENT}")
  string(APPEND ARRAYS "const unsigned char kPng${size}[] = {${BYTES}};\n")
  string(APPEND ENTRIES "      {${size}, {reinterpret_cast<const char*>(kPng${size}), sizeof(kPng${size})}},\n")
endforeach()
file(WRITE ${OUTPUT} "#include \"${HEADER}\"\n"
  "namespace tilewick {\nnamespace {\n${ARRAYS}}\n"
  "const std::vector<EmbeddedIconPng>& applicationIconPngs() {\n"
  "  static const std::vector<EmbeddedIconPng> pictures{\n${ENTRIES}  };\n"
  "  return pictures;\n}\n}\n")
