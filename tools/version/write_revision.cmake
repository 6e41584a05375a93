# Writes OUTPUT with the project's VERSION and the git revision of SOURCE_DIR ("" outside git),
# leaving the file untouched when neither changed.
find_package(Git QUIET)
set(revision "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=10 --exclude=*
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(revision "")
  endif()
endif()
set(text "// Written by write_revision.cmake at build time.\n#include \"tool_version.h\"\n\nconst char* const projectVersion = \"${VERSION}\";\nconst char* const gitRevision = \"${revision}\";\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
