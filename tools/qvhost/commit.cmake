# Writes the source that names the commit qvhost is built from
# (qvhost_commit.cpp in OUT_DIR), rewriting it only when the commit changed so
# that a build without a new commit compiles nothing again.
execute_process(COMMAND git -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
endif()
set(text "namespace qvhost {\nconst char* BuiltCommit() { return \"${commit}\"; }\n}  // namespace qvhost\n")
set(header ${OUT_DIR}/qvhost_commit.cpp)
if(EXISTS ${header})
  file(READ ${header} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${header} "${text}")
endif()
