# The layout of the sources as the READMEs give it:
# - the engine's files are all named in engine/README.md, a header without a .cpp only where
#   the README names it as a header of types, and nothing in engine/ includes anything from
#   outside it but the libraries' own headers;
# - the job layer (jobs/) stands on the engine alone: its files include from jobs/ and engine/
#   only (its tests from the test support too), never from the window's folders, the
#   command line or Qt;
# - the program's code has no named namespace: only the test support and the benchmarks do.
# cmake -DSOURCE_DIR=<top folder> -P source_layout.cmake
set(engine ${SOURCE_DIR}/engine)
file(READ ${engine}/README.md readme)
file(GLOB engine_files RELATIVE ${engine} ${engine}/*.h ${engine}/*.cpp)
set(faults "")
foreach(source IN LISTS engine_files)
  string(REGEX REPLACE "\\.(h|cpp)$" "" stage ${source})
  string(FIND "${readme}" "`${stage}`" named)
  string(FIND "${readme}" "`${stage}.h`" named_as_types)
  if(named EQUAL -1 AND named_as_types EQUAL -1)
    string(APPEND faults "engine/${source} is not named in engine/README.md\n")
  endif()
  if(source MATCHES "\\.h$" AND NOT EXISTS ${engine}/${stage}.cpp AND named_as_types EQUAL -1)
    string(APPEND faults "engine/${source} has no .cpp and engine/README.md does not name it as types\n")
  endif()
  file(STRINGS ${engine}/${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${engine}/${included})
      string(APPEND faults "engine/${source} includes ${included}, which is not in engine/\n")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE jobs_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/jobs/*.h ${SOURCE_DIR}/jobs/*.cpp)
foreach(source IN LISTS jobs_files)
  set(allowed jobs engine)
  if(source MATCHES "^jobs/tests/")
    list(APPEND allowed jobs/tests tests/support)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include [\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^#include <Q")
      string(APPEND faults "${source} includes a Qt header: ${line}\n")
      continue()
    endif()
    if(NOT line MATCHES "^#include \"([^\"]+)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    set(found FALSE)
    foreach(dir IN LISTS allowed)
      if(EXISTS ${SOURCE_DIR}/${dir}/${included})
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      string(REPLACE ";" ", " folders "${allowed}")
      string(APPEND faults "${source} includes ${included}, which is in none of ${folders}\n")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE program_files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp ${SOURCE_DIR}/jobs/*.h
     ${SOURCE_DIR}/jobs/*.cpp ${SOURCE_DIR}/profiles/*.h
     ${SOURCE_DIR}/profiles/*.cpp ${SOURCE_DIR}/main/*.h ${SOURCE_DIR}/main/*.cpp
     ${SOURCE_DIR}/player/*.h ${SOURCE_DIR}/player/*.cpp ${SOURCE_DIR}/psp/*.h
     ${SOURCE_DIR}/psp/*.cpp ${SOURCE_DIR}/dialogs/*.h ${SOURCE_DIR}/dialogs/*.cpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
foreach(source IN LISTS program_files)
  if(source MATCHES "/tests/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} namespaces REGEX "^namespace [A-Za-z_:]+ *{")
  if(namespaces)
    string(APPEND faults "${source} opens a named namespace: ${namespaces}\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
