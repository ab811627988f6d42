# Collects the native texts of the sources with xgettext.
#
#   -DXGETTEXT=… -DSOURCE_DIR=<project> "-DSOURCES=<files relative to it>" "-DKEYWORDS=<options>"
#   -DOUTPUT_DIR=<folder>
# writes <folder>/tilewick.pot, the translators' template of every text marked for translation.
# With -DMSGEN=… -DMSGFMT=… it also writes, for the tests, marked.mo (those texts) and
# literals.mo (every string literal of the sources), each a catalogue that translates every
# text into itself, so the tests read both with the client's own catalogue reader.

function(run_tool)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${errors}")
  endif()
endfunction()

set(common --from-code=UTF-8 --language=C++ --sort-by-file --add-location=file
           --add-comments=Translators:
           --package-name=Tilewick --msgid-bugs-address=packaging@tilewick.app)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
run_tool(${XGETTEXT} ${common} ${KEYWORDS} --output=${OUTPUT_DIR}/tilewick.pot ${SOURCES})

if(MSGEN AND MSGFMT)
  # An empty literal is gettext's header, which xgettext warns about when it extracts all.
  run_tool(${XGETTEXT} ${common} --extract-all --output=${OUTPUT_DIR}/literals.pot ${SOURCES})
  foreach(name tilewick literals)
    run_tool(${MSGEN} --output-file=${OUTPUT_DIR}/${name}.po ${OUTPUT_DIR}/${name}.pot)
    run_tool(${MSGFMT} --output-file=${OUTPUT_DIR}/${name}.mo ${OUTPUT_DIR}/${name}.po)
  endforeach()
  file(RENAME ${OUTPUT_DIR}/tilewick.mo ${OUTPUT_DIR}/marked.mo)
endif()
