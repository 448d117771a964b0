# The layers of the plug-ins' code and the libraries they are built into.
#
# qv_layer(<name> [FRAMEWORK] [FOLDERS <folder>...] [LINKS <layer>...]
#          [INSTALL <header> <function>])
#
# One static library, qv_<name> with "/" made "_" (qv_common, qv_ui_shell),
# of the *.cpp files under the layer's folders (by default the one folder
# <name>).  It links the platform layer and the layers named by LINKS, which
# must be declared before; their own links come with them.  FRAMEWORK adds the
# library to `qvpf`, the framework as one library that the host, the tests
# and the benchmarks link.  A folder without sources makes an interface
# library, so that the layers above link it all the same.
#
# INSTALL names the layer's install call and its header: the function that
# puts the layer's services into the layers below it (display makers,
# factories, hooks) and first calls the install of every lower layer that
# has one.  Nothing installs itself when it is linked: every program calls
# the installs of the layers it links at start (the plug-in modules in their
# DllMain, the host, the benchmarks, the fuzz targets), and each test binary
# calls those of its layers through a file made by qv_install_source.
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
  cmake_parse_arguments(ARG "FRAMEWORK" "" "FOLDERS;LINKS;INSTALL" ${ARGN})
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
  set_property(GLOBAL PROPERTY QV_LAYER_LINKS_${target} ${links})
  if(ARG_INSTALL)
    list(LENGTH ARG_INSTALL count)
    if(NOT count EQUAL 2)
      message(FATAL_ERROR "qv_layer(${name}): INSTALL takes a header and a function")
    endif()
    set_property(GLOBAL PROPERTY QV_LAYER_INSTALL_${target} ${ARG_INSTALL})
  endif()
endfunction()

# qv_layer_installs(<headers> <calls> <library>...): the install headers and
# calls of the layers among the libraries and of every layer they link,
# lowest first, each once.
function(qv_layer_installs headers_variable calls_variable)
  set(seen)
  set(headers)
  set(calls)
  # Depth first, a layer after the layers it links.
  function(qv_layer_installs_visit target)
    if(target IN_LIST seen)
      return()
    endif()
    list(APPEND seen ${target})
    get_property(is_layer GLOBAL PROPERTY QV_LAYER_LINKS_${target} SET)
    if(is_layer)
      get_property(links GLOBAL PROPERTY QV_LAYER_LINKS_${target})
    else()
      # Another library (qvpf, the render kit): the layers it links.
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      get_target_property(type ${target} TYPE)
      get_target_property(imported ${target} IMPORTED)
      if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(own_links ${target} LINK_LIBRARIES)
        list(APPEND links ${own_links})
      endif()
    endif()
    foreach(link ${links})
      if(TARGET ${link})
        qv_layer_installs_visit(${link})
      endif()
    endforeach()
    get_property(install GLOBAL PROPERTY QV_LAYER_INSTALL_${target})
    if(install)
      list(GET install 0 header)
      list(GET install 1 call)
      list(APPEND headers ${header})
      list(APPEND calls ${call})
    endif()
    set(seen ${seen} PARENT_SCOPE)
    set(headers ${headers} PARENT_SCOPE)
    set(calls ${calls} PARENT_SCOPE)
  endfunction()
  foreach(library ${ARGN})
    if(TARGET ${library})
      qv_layer_installs_visit(${library})
    endif()
  endforeach()
  set(${headers_variable} ${headers} PARENT_SCOPE)
  set(${calls_variable} ${calls} PARENT_SCOPE)
endfunction()

# qv_install_source(<target> [HEADER <header> FUNCTION <name>] <library>...):
# adds to the target a source, made at configure time, that defines the
# function (by default qvtest::InstallLinkedLayers of
# tests/support/linked_layers.h, which the test main calls before the first
# test) as the install calls of the given libraries' layers.
function(qv_install_source target)
  cmake_parse_arguments(ARG "" "HEADER;FUNCTION" "" ${ARGN})
  if(NOT ARG_HEADER)
    set(ARG_HEADER support/linked_layers.h)
    set(ARG_FUNCTION qvtest::InstallLinkedLayers)
  endif()
  qv_layer_installs(headers calls ${ARG_UNPARSED_ARGUMENTS})
  set(text "// Made by CMake (qv_install_source): the install calls of the layers that\n")
  string(APPEND text "// ${target} links, lowest first.\n")
  string(APPEND text "#include \"${ARG_HEADER}\"\n\n")
  foreach(header ${headers})
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  string(APPEND text "\nvoid ${ARG_FUNCTION}() {\n")
  foreach(call ${calls})
    string(APPEND text "  Qvpf::${call}();\n")
  endforeach()
  string(APPEND text "}\n")
  set(file ${CMAKE_BINARY_DIR}/generated/install/${target}_install.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE ${file})
endfunction()

# qv_folder_layer(<variable> <folder>): the library of the layer that holds
# <folder> (empty when no layer does).
function(qv_folder_layer variable folder)
  string(REPLACE "/" "_" key "${folder}")
  get_property(target GLOBAL PROPERTY QV_LAYER_OF_${key})
  set(${variable} ${target} PARENT_SCOPE)
endfunction()
