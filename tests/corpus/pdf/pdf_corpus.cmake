# The PDF corpus of the judge (tests/tools/pdf_judge_test.cpp) and of the
# corpus benchmark, made in <build>/corpus/pdf (QV_PDF_CORPUS_DIR) by the
# target qv_pdf_corpus:
# - each PostScript program beside this file, <name>.ps, turned into
#   <name>.pdf by Ghostscript's ps2pdf (the programs set their own page size
#   and distiller settings; the path is given whole, as ps2pdf looks for a
#   bare name in Ghostscript's own folders first);
# - each PDF file beside this file, copied;
# - PDF manuals that Debian packages install (scripts/setup-deps.sh installs
#   the packages), copied as <name>.pdf, decompressed when Debian keeps them
#   gzipped.  A manual whose package is missing is left out, and the judge
#   skips its pages naming the package.
# tests/support/pdf_corpus.h lists the documents with their paper and the pages
# that are judged.
if(TARGET qv_pdf_corpus)
  return()
endif()
set(QV_PDF_CORPUS_DIR ${CMAKE_BINARY_DIR}/corpus/pdf CACHE INTERNAL "the folder of the PDF corpus")
file(MAKE_DIRECTORY ${QV_PDF_CORPUS_DIR})
set(qv_corpus_outputs "")

find_program(QV_PS2PDF ps2pdf)
file(GLOB qv_corpus_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.ps)
if(QV_PS2PDF)
  foreach(program IN LISTS qv_corpus_programs)
    get_filename_component(name ${program} NAME_WE)
    add_custom_command(OUTPUT ${QV_PDF_CORPUS_DIR}/${name}.pdf
      COMMAND ${QV_PS2PDF} ${program} ${QV_PDF_CORPUS_DIR}/${name}.pdf
      DEPENDS ${program} COMMENT "ps2pdf ${name}.ps" VERBATIM)
    list(APPEND qv_corpus_outputs ${QV_PDF_CORPUS_DIR}/${name}.pdf)
  endforeach()
endif()

# PDF files written by hand beside the programs, for what a PostScript
# program cannot make through ps2pdf (text shown as a clip, transparency),
# copied as they are.
file(GLOB qv_corpus_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.pdf)
foreach(file IN LISTS qv_corpus_files)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${QV_PDF_CORPUS_DIR}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${QV_PDF_CORPUS_DIR}/${name}
    DEPENDS ${file} COMMENT "the corpus's ${name}" VERBATIM)
  list(APPEND qv_corpus_outputs ${QV_PDF_CORPUS_DIR}/${name})
endforeach()

# "name|installed file (a glob)": the manuals, as Debian installs them.
set(qv_corpus_manuals
  "lcms2_tutorial|/usr/share/doc/liblcms2-dev/LittleCMS2.[0-9][0-9] tutorial.pdf.gz"
  "lcms2_api|/usr/share/doc/liblcms2-dev/LittleCMS2.[0-9][0-9] API.pdf.gz"
  "lcms2_plugin_api|/usr/share/doc/liblcms2-dev/LittleCMS2.[0-9][0-9] Plugin API.pdf.gz"
  "bzip2_manual|/usr/share/doc/bzip2/manual.pdf.gz"
  "libtasn1_manual|/usr/share/doc/libtasn1-doc/libtasn1.pdf"
  "shared_mime_info_spec|/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf")
foreach(row IN LISTS qv_corpus_manuals)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 pattern)
  file(GLOB installed "${pattern}")
  if(NOT installed)
    continue()
  endif()
  list(GET installed 0 installed)
  set(output ${QV_PDF_CORPUS_DIR}/${name}.pdf)
  if(installed MATCHES "[.]gz$")
    add_custom_command(OUTPUT ${output} COMMAND sh -c "gzip -dc \"$0\" > \"$1\"" ${installed} ${output}
      DEPENDS ${installed} COMMENT "the corpus's ${name}.pdf" VERBATIM)
  else()
    add_custom_command(OUTPUT ${output} COMMAND ${CMAKE_COMMAND} -E copy ${installed} ${output}
      DEPENDS ${installed} COMMENT "the corpus's ${name}.pdf" VERBATIM)
  endif()
  list(APPEND qv_corpus_outputs ${output})
endforeach()
add_custom_target(qv_pdf_corpus ALL DEPENDS ${qv_corpus_outputs})
