# Builds the Debian package with tools/package into a fresh directory and checks it: exactly the
# expected files, the version of the changelog, a program linked to the shared libraries that
# runs, the manual page, copyright and changelog as written, and nothing left in or beside the
# source tree. tools/package itself fails on lintian's errors and warnings.
execute_process(COMMAND ${SOURCE_DIR}/tools/install-deps --check RESULT_VARIABLE result
  ERROR_VARIABLE missing)
if(NOT result EQUAL 0)
  # Matched by the test's skip expression: installing is not a test's business.
  message(STATUS "skipped, ${missing}")
  return()
endif()

get_filename_component(parent ${SOURCE_DIR} DIRECTORY)
# Only what dpkg-buildpackage names after the package's version: tests running meanwhile make and
# remove directories of their own beside a source tree in the temporary directory.
set(leftovers ${parent}/quillnote_${VERSION}* ${SOURCE_DIR}/quillnote_${VERSION}* ${SOURCE_DIR}/obj-*
  ${SOURCE_DIR}/debian/quillnote ${SOURCE_DIR}/debian/files ${SOURCE_DIR}/debian/.debhelper
  ${SOURCE_DIR}/debian/debhelper-build-stamp ${SOURCE_DIR}/debian/*.substvars)
file(GLOB before LIST_DIRECTORIES true ${leftovers})

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${WORK}/build
    ${SOURCE_DIR}/tools/package ${WORK}/out
  RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tools/package failed: ${result}\n${log}")
endif()
# Nothing of the package's own making warns: not its options to dpkg, not CMake, not the compiler
# under the distribution's flags.
string(REGEX MATCHALL "[^\n]*[Ww]arning( \\([a-z]+\\))?:[^\n]*" warnings "${log}")
if(warnings)
  list(JOIN warnings "\n  " shown)
  message(FATAL_ERROR "tools/package warned:\n  ${shown}")
endif()

file(GLOB after LIST_DIRECTORIES true ${leftovers})
if(NOT after STREQUAL before)
  message(FATAL_ERROR "tools/package left files in or beside the source tree:\n"
    "  before: ${before}\n  after: ${after}")
endif()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(GLOB built RELATIVE ${WORK}/out ${WORK}/out/*)
if(NOT built STREQUAL "quillnote_${VERSION}_${arch}.deb")
  message(FATAL_ERROR "tools/package gave ${built}, not quillnote_${VERSION}_${arch}.deb")
endif()
set(package ${WORK}/out/${built})

function(check_field field pattern)
  execute_process(COMMAND dpkg-deb --field ${package} ${field} OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${field}: \"${value}\" does not match ${pattern}")
  endif()
endfunction()
string(REPLACE "." "\\." version_pattern ${VERSION})
check_field(Package "^quillnote$")
check_field(Version "^${version_pattern}$")
check_field(Architecture "^${arch}$")
check_field(Section "^editors$")
# The shared libraries the program is linked to, found by dpkg-shlibdeps.
check_field(Depends "(^|, )libc6 \\(>= [^)]+\\)(,|$)")
check_field(Depends "(^|, )libstdc\\+\\+6 ")
check_field(Suggests "^cups-client$")

set(root ${WORK}/root)
execute_process(COMMAND dpkg-deb --extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE installed RELATIVE ${root} ${root}/*)
list(SORT installed)
set(expected usr/bin/quillnote usr/share/doc/quillnote/changelog.gz
  usr/share/doc/quillnote/copyright usr/share/man/man1/quillnote.1.gz)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "the package holds:\n  ${installed}\nexpected:\n  ${expected}")
endif()

set(program ${root}/usr/bin/quillnote)
execute_process(COMMAND ${program} --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "quillnote ${VERSION}\n")
  message(FATAL_ERROR "the packaged program's --version gave ${result}: ${version}")
endif()
execute_process(COMMAND readelf --dynamic ${program} OUTPUT_VARIABLE dynamic
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libc\\.so\\.6\\]")
  message(FATAL_ERROR "the packaged program is not linked to the shared C library:\n${dynamic}")
endif()

function(check_same packaged source)
  if(packaged MATCHES "\\.gz$")
    execute_process(COMMAND gzip -dc ${root}/${packaged} OUTPUT_VARIABLE content
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(READ ${root}/${packaged} content)
  endif()
  file(READ ${source} written)
  if(NOT content STREQUAL written)
    message(FATAL_ERROR "${packaged} in the package is not ${source}")
  endif()
endfunction()
check_same(usr/share/man/man1/quillnote.1.gz ${SOURCE_DIR}/man/quillnote.1)
check_same(usr/share/doc/quillnote/changelog.gz ${SOURCE_DIR}/debian/changelog)
check_same(usr/share/doc/quillnote/copyright ${SOURCE_DIR}/debian/copyright)
file(REMOVE_RECURSE ${WORK})
