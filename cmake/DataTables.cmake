# The rows of a table data file: every line but blank ones and "#" comments,
# its fields separated by "|", into <variable>.  Each row has <fields> fields.
function(qv_table_rows data fields variable)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${data})
  file(STRINGS ${data} lines)
  set(rows "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" row "${line}")
    list(LENGTH row n)
    if(NOT n EQUAL ${fields})
      message(FATAL_ERROR "${data}: a row needs ${fields} fields: ${line}")
    endif()
    string(REPLACE ";" "|" row "${row}")
    list(APPEND rows "${row}")
  endforeach()
  set(${variable} "${rows}" PARENT_SCOPE)
endfunction()

# Writes <output>: the constant array <array> of <type> records with the
# initialisers <rows> and its size <array>Count, declared by <header>, and
# compiles it into <target>.
function(qv_write_table target data output header type array rows count)
  set(text "// Generated from ${data}; edit that file.\n#include \"${header}\"\n\nnamespace Qvpf {\n\n")
  string(APPEND text "const ${type} ${array}[] = {\n${rows}};\nconst std::size_t ${array}Count = ${count};\n\n}  // namespace Qvpf\n")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE ${output})
endfunction()

# qv_data_table(<target> <data file> <output .cpp> <header> <array>): turns a
# data file of rows "table key1 key2 first second" ("#" comments, "-" an
# empty key) into a constant array of PictureRow records defined in <output>,
# compiled into <target>.  The array and its size come out as <array> and
# <array>Count, declared by <header>.  CMake regenerates it when the data
# file changes.
function(qv_data_table target data output header array)
  qv_table_rows(${data} 5 lines)
  set(rows "")
  set(count 0)
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 table)
    list(GET fields 1 key1)
    list(GET fields 2 key2)
    list(GET fields 3 first)
    list(GET fields 4 second)
    if(NOT first MATCHES "^-?[0-9]+$" OR NOT second MATCHES "^-?[0-9]+$")
      message(FATAL_ERROR "${data}: the last two fields are numbers: ${line}")
    endif()
    if(key1 STREQUAL "-")
      set(key1 "")
    endif()
    if(key2 STREQUAL "-")
      set(key2 "")
    endif()
    string(APPEND rows "    {\"${table}\", \"${key1}\", \"${key2}\", ${first}, ${second}},\n")
    math(EXPR count "${count} + 1")
  endforeach()
  qv_write_table(${target} ${data} ${output} ${header} PictureRow ${array} "${rows}" ${count})
endfunction()

# qv_catalogue_table(<target> <data file> <output .cpp> <header> <array>): a
# data file of rows "step item class base construction" ("#" comments; a step
# is a number, or "M26"/"M27" for the menus built by name; "-" an empty
# construction) into a constant array of CatalogueRow records, as
# qv_data_table does for pictures.
function(qv_catalogue_table target data output header array)
  qv_table_rows(${data} 5 lines)
  set(rows "")
  set(count 0)
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 step)
    list(GET fields 1 item)
    list(GET fields 2 class)
    list(GET fields 3 base)
    list(GET fields 4 construction)
    set(menu 0)
    if(step MATCHES "^M(2[67])$")
      set(menu ${CMAKE_MATCH_1})
      set(step 0)
    elseif(NOT step MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${data}: the step is a number or M26/M27: ${line}")
    endif()
    if(construction STREQUAL "-")
      set(construction "")
    endif()
    string(APPEND rows "    {${step}, ${menu}, \"${item}\", \"${class}\", \"${base}\", \"${construction}\"},\n")
    math(EXPR count "${count} + 1")
  endforeach()
  qv_write_table(${target} ${data} ${output} ${header} CatalogueRow ${array} "${rows}" ${count})
endfunction()
