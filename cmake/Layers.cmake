# The layers of the plug-ins' code and the libraries they are built into.
#
# qv_layer(<name> [FRAMEWORK] [FOLDERS <folder>...] [LINKS <layer>...])
#
# One static library, qv_<name> with "/" made "_" (qv_common, qv_ui_shell),
# of the *.cpp files under the layer's folders (by default the one folder
# <name>).  It links the platform layer and the layers named by LINKS, which
# must be declared before; their own links come with them.  FRAMEWORK adds the
# library to `qvpf`, the framework as one library that the host, the tests
# and the benchmarks link.  A folder without sources yet makes an interface
# library, so that the layers above can already link it.
#
# A file of a layer's folders may include the headers of the layer's folders,
# of the layers it links (directly or through them) and of the platform layer;
# tests/<folder>/ may include what <folder> may, and tests/support/.
# scripts/check-layers.py reads the qv_layer calls of the top CMakeLists.txt
# and checks every #include of the tree against them (scripts/test.sh runs
# it before the build), so the calls are the one place the order is written.

if(NOT TARGET qvpf)
  add_library(qvpf INTERFACE)
  target_include_directories(qvpf INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(qvpf INTERFACE platform)
endif()

# qv_layer_target(<variable> <name>): the library of the layer <name>.
function(qv_layer_target variable name)
  string(REPLACE "/" "_" target "qv_${name}")
  set(${variable} ${target} PARENT_SCOPE)
endfunction()

function(qv_layer name)
  cmake_parse_arguments(ARG "FRAMEWORK" "" "FOLDERS;LINKS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_layer(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS ${name})
  endif()
  qv_layer_target(target ${name})

  set(links)
  foreach(link ${ARG_LINKS})
    qv_layer_target(link_target ${link})
    if(NOT TARGET ${link_target})
      message(FATAL_ERROR "qv_layer(${name}): layer ${link} is not declared before it")
    endif()
    list(APPEND links ${link_target})
  endforeach()

  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
    # The layer of each folder, for the test binaries (qv_folder_layer).
    string(REPLACE "/" "_" key "${folder}")
    set_property(GLOBAL PROPERTY QV_LAYER_OF_${key} ${target})
    set_property(GLOBAL APPEND PROPERTY QV_LAYER_FOLDERS ${folder})
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC platform ${links})
    qv_warnings(${target})
    # The layers go into the plug-in modules, which the host and the tests
    # load with dlopen.  Their few thread-local variables live in the static
    # TLS block (initial-exec) instead of blocks allocated at first use, which
    # the leak checker of the sanitizer builds misreads at exit and crashes on.
    target_compile_options(${target} PRIVATE -ftls-model=initial-exec)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE platform ${links})
  endif()
  if(ARG_FRAMEWORK)
    target_link_libraries(qvpf INTERFACE ${target})
  endif()
endfunction()

# qv_folder_layer(<variable> <folder>): the library of the layer that holds
# <folder> (empty when no layer does).
function(qv_folder_layer variable folder)
  string(REPLACE "/" "_" key "${folder}")
  get_property(target GLOBAL PROPERTY QV_LAYER_OF_${key})
  set(${variable} ${target} PARENT_SCOPE)
endfunction()
