# Runs clang-format over the project's C++ sources, from the source folder:
#   cmake -DCLANG_FORMAT=clang-format -DMODE=fix|check -P scripts/format_sources.cmake
# "fix" rewrites the files; "check" names each file that differs and fails.
set(folders engine jobs profiles main player psp dialogs tools bench tests)
list(TRANSFORM folders APPEND "/*.cpp" OUTPUT_VARIABLE cpp_patterns)
list(TRANSFORM folders APPEND "/*.h" OUTPUT_VARIABLE h_patterns)
file(GLOB_RECURSE sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${cpp_patterns} ${h_patterns})
list(SORT sources)

if(MODE STREQUAL "fix")
  execute_process(COMMAND ${CLANG_FORMAT} -i ${sources} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
                RESULT_VARIABLE result ERROR_VARIABLE messages)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" differing "${messages}")
  list(TRANSFORM differing REPLACE ":[0-9]+:[0-9]+: error: .*" "")
  list(REMOVE_DUPLICATES differing)
  list(JOIN differing "\n  " names)
  message(FATAL_ERROR "Not in the style of .clang-format (cmake --build <dir> --target format):"
                      "\n  ${names}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources in the style of .clang-format")
