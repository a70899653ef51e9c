# Fails, naming each one, on an include out of place in the source tree SOURCE_DIR: a header of a
# layer that the including layer does not sit on (the layers and what each may include are in
# GRAPH, written by the build), a folder that is no layer, or a system header of the host outside
# the real host. The real host's rooms are layers of their own: posix/terminal, posix/files, ...
# The build already refuses such an include in a .cpp; this catches it in headers that no .cpp of
# their own layer includes, and in system headers, which every layer can find.
#   cmake -DSOURCE_DIR=<src> -DGRAPH=<layers/graph.cmake> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
include(${GRAPH})
# Only the real host talks to the system; main.cpp, above every layer, builds it.
set(host_layer posix)

# The layer a file or header belongs to: its folder, or for the real host its room.
function(layer_of path result)
  if(path MATCHES "^(${host_layer}/[^/]+)/")
    set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" folder ${path})
    set(${result} ${folder} PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp
  ${SOURCE_DIR}/*.h)
list(SORT files)
foreach(file ${files})
  if(NOT file MATCHES "/")
    continue()
  endif()
  layer_of(${file} layer)
  if(NOT DEFINED seen_${layer})
    list(APPEND faults "${file}: in ${layer}/, which is no layer")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      layer_of(${header} from)
      if(NOT header MATCHES "/")
        list(APPEND faults "${file}: includes \"${header}\", which names no layer")
      elseif(NOT from IN_LIST seen_${layer})
        list(APPEND faults "${file}: includes \"${header}\", which ${layer} does not sit on")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]*\\.h)>")
      set(system_header ${CMAKE_MATCH_1})
      if(NOT layer MATCHES "^${host_layer}/")
        list(APPEND faults "${file}: includes <${system_header}>, a system header outside ${host_layer}/")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "includes out of place:\n${text}")
endif()
list(LENGTH files count)
message(STATUS "the includes of ${count} files keep to their layers")
