# Plants a tree with includes out of place beside some in place, and expects check_layers.cmake to
# name every one of the first and none of the second; then expects a tree in order to pass.
#   cmake -DCHECK=<check_layers.cmake> -DGRAPH=<layers/graph.cmake> -DWORK=<dir> -P ...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

function(plant file)
  list(JOIN ARGN "\n" text)
  file(WRITE ${WORK}/src/${file} "// planted\n${text}\n")
endfunction()

function(check expect_failure)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK}/src -DGRAPH=${GRAPH} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with includes out of place:\n${out}")
  endif()
  if(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed a tree in order:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# In place: a layer's own and lower headers, the standard library, the host's system headers in
# the host's rooms, a room's own headers and those of the rooms below it, and main, which sees
# everything.
plant(console/text.cpp "#include \"console/text.hpp\"" "#include \"platform/error.hpp\""
  "#include <string>" "#include <cstdio>")
plant(posix/terminal/terminal.cpp "#include <unistd.h>" "#include <sys/ioctl.h>"
  "#include \"console/console.hpp\"" "#include \"posix/terminal/render.hpp\""
  "#include \"posix/signals/signals.hpp\"" "#include \"posix/system/file_descriptor.hpp\"")
plant(posix/files/files.cpp "#include <fcntl.h>" "#include \"posix/system/system_calls.hpp\""
  "#include \"platform/platform.hpp\"")
plant(app/loop.cpp "#include \"documents/file_menu.hpp\"" "#include \"platform/keys.hpp\"")
plant(main.cpp "#include <unistd.h>" "#include \"app/main_loop.hpp\""
  "#include \"posix/terminal/render.hpp\"")
check(FALSE)

# Out of place, each a way a change could go wrong.
plant(console/input.cpp "#include \"app/main_loop.hpp\"")
plant(console/cells.cpp "  #  include <unistd.h>")
plant(editor/screen.hpp "#include \"posix/terminal/render.hpp\"")
plant(posix/printer/lp.cpp "#include \"posix/terminal/render.hpp\"")
plant(posix/files/sink.hpp "#include \"console/console.hpp\"")
plant(posix/system/calls.hpp "#include \"posix/files/files.hpp\"")
plant(posix/loose.cpp "#include <unistd.h>")
plant(platform/keys.hpp "#include \"console/console.hpp\"")
plant(dialogs/box.cpp "#include \"documents/file_menu.hpp\"")
plant(documents/load.cpp "#include \"load.hpp\"")
plant(extras/thing.cpp "#include <string>")
check(TRUE)
foreach(expected
    "console/input.cpp: includes \"app/main_loop.hpp\""
    "console/cells.cpp: includes <unistd.h>"
    "editor/screen.hpp: includes \"posix/terminal/render.hpp\""
    "posix/printer/lp.cpp: includes \"posix/terminal/render.hpp\""
    "posix/files/sink.hpp: includes \"console/console.hpp\""
    "posix/system/calls.hpp: includes \"posix/files/files.hpp\""
    "posix/loose.cpp: in posix/"
    "platform/keys.hpp: includes \"console/console.hpp\""
    "dialogs/box.cpp: includes \"documents/file_menu.hpp\""
    "documents/load.cpp: includes \"load.hpp\""
    "extras/thing.cpp: in extras/")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${expected}:\n${out}")
  endif()
endforeach()
foreach(unexpected console/text.cpp posix/terminal/terminal.cpp posix/files/files.cpp app/loop.cpp
    main.cpp)
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check named ${unexpected}, whose includes are in place:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
