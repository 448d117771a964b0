# The twelve dual-colour grids of the render core are made from their
# anchors (render/core/colour/dual_colour_anchors.txt) by
# render/core/colour/gen_dual_colour.py when CMake runs, and again whenever
# the anchors or the generator change.  The source is replaced only when its
# text changes, so that configuring again rebuilds nothing.
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# qv_dual_colour_tables(<target>): makes the grids' source and compiles it
# into <target>.
function(qv_dual_colour_tables target)
  set(folder ${PROJECT_SOURCE_DIR}/render/core/colour)
  set(output ${CMAKE_BINARY_DIR}/generated/rm_dual_colour_tables.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/gen_dual_colour.py
                                                                 ${folder}/dual_colour_anchors.txt)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${folder}/gen_dual_colour.py ${folder}/dual_colour_anchors.txt
                          ${output}.new RESULT_VARIABLE result)
  if(result)
    message(FATAL_ERROR "The dual-colour grids could not be made: ${result}")
  endif()
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
  target_sources(${target} PRIVATE ${output})
endfunction()
