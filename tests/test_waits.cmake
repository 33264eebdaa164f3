# A test decides by what the code reports, never by a fixed wait: no file of the tests pauses
# a thread for a time of its own choosing. The helpers of tests/support/waiting.cpp (a poll
# with a limit that only catches a hang, and a span that a test measures) are where the tests
# wait; tests/test_waits_allowed.txt lists them and any line still waiting on its own.
# cmake -DSOURCE_DIR=<top folder> -P test_waits.cmake
# cmake -DSELF_CHECK=ON -DWORK_DIR=<empty folder> -P test_waits.cmake  (the check on planted cases)

cmake_minimum_required(VERSION 3.25)

# What pauses a thread for a fixed time, in C++ and in the shell.
set(cpp_pause "(sleep_for|sleep_until|nanosleep|qSleep|qWait)[ \t]*\\(|QThread::[mu]?sleep|(^|[^A-Za-z0-9_])u?sleep[ \t]*\\(")
set(shell_pause "(^|[;&|( \t])sleep[ \t]+[0-9.]")

# The lines of `text` as a list, with what a list would take apart (semicolons, brackets,
# backslashes) put as @names@: `shown_line` gives a line back as it was.
function(as_lines text out)
  string(REPLACE "\\" "@backslash@" text "${text}")
  string(REPLACE ";" "@semicolon@" text "${text}")
  string(REPLACE "[" "@open@" text "${text}")
  string(REPLACE "]" "@close@" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(shown_line line out)
  string(REPLACE "@semicolon@" ";" line "${line}")
  string(REPLACE "@open@" "[" line "${line}")
  string(REPLACE "@close@" "]" line "${line}")
  string(REPLACE "@backslash@" "\\" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Appends to `faults` each line of the tests under `top` that pauses and that `allowed_file`
# does not allow ("path" for a whole file, "path: line" for one line, trimmed).
function(find_pauses top allowed_file faults)
  set(allowed_whole "")
  set(allowed_lines "")
  if(EXISTS ${allowed_file})
    file(READ ${allowed_file} text)
    as_lines("${text}" entries)
    foreach(entry IN LISTS entries)
      string(STRIP "${entry}" entry)
      if(entry STREQUAL "" OR entry MATCHES "^#")
        continue()
      endif()
      if(entry MATCHES "^([^:]+): (.+)$")
        list(APPEND allowed_lines "${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}")
      else()
        list(APPEND allowed_whole "${entry}")
      endif()
    endforeach()
  endif()
  set(globs "")
  foreach(folder engine profiles psp main dialogs player tools)
    foreach(extension cpp h sh)
      list(APPEND globs ${top}/${folder}/tests/*.${extension})
    endforeach()
  endforeach()
  foreach(extension cpp h sh mjs)
    list(APPEND globs ${top}/tests/*.${extension})
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${top} ${globs})
  list(SORT files)
  set(found "")
  foreach(file IN LISTS files)
    if(file IN_LIST allowed_whole)
      continue()
    endif()
    if(file MATCHES "\\.sh$")
      set(pause "${shell_pause}")
    else()
      set(pause "${cpp_pause}")
    endif()
    file(READ ${top}/${file} text)
    as_lines("${text}" lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "(//|^[ \t]*#).*$" "" code "${line}")
      if(NOT code MATCHES "${pause}")
        continue()
      endif()
      string(STRIP "${line}" trimmed)
      if("${file}: ${trimmed}" IN_LIST allowed_lines)
        continue()
      endif()
      shown_line("${trimmed}" shown)
      string(APPEND found "${file}: ${shown}\n")
    endforeach()
  endforeach()
  set(${faults} "${found}" PARENT_SCOPE)
endfunction()

if(NOT SELF_CHECK)
  find_pauses(${SOURCE_DIR} ${SOURCE_DIR}/tests/test_waits_allowed.txt faults)
  if(faults)
    message(FATAL_ERROR "A test waits a fixed time; wait for what the code reports instead "
                        "(tests/support/waiting.h):\n${faults}")
  endif()
  return()
endif()

# The check itself, on planted files: each case is a line and whether it must be found
# (SEMICOLON and BRACKET stand for what a list would take apart or hold together).
set(cases
  "engine/tests/a_test.cpp|    std::this_thread::sleep_for(300ms)SEMICOLON // BRACKETinto it|found"
  "engine/tests/a_test.cpp|    std::this_thread::sleep_until(deadline)|found"
  "engine/tests/a_test.cpp|    usleep(1000)|found"
  "engine/tests/a_test.cpp|    ::sleep(1)|found"
  "main/tests/b_test.cpp|        QTest::qWait(50)|found"
  "main/tests/b_test.cpp|    QThread::msleep(10)|found"
  "main/tests/b_test.cpp|    QTest::qSleep(10)|found"
  "tests/support/helper.cpp|    nanosleep(&span, nullptr)|found"
  "player/tests/c.sh|sleep 1|found"
  "player/tests/c.sh|make && sleep 0.5|found"
  "main/tests/b_test.cpp|    QVERIFY(QTest::qWaitForWindowExposed(&form))|kept"
  "main/tests/b_test.cpp|    QTRY_VERIFY_WITH_TIMEOUT(done, 60000)|kept"
  "main/tests/b_test.cpp|    QVERIFY(QTest::qWaitFor([] { return true }))|kept"
  "engine/tests/a_test.cpp|    // no thread may sleep_for(1s) here|kept"
  "engine/tests/a_test.cpp|    cond.wait_for(lock, 60s)|kept"
  "engine/tests/a_test.cpp|    if (result.wait_for(60s) != std::future_status::ready)|kept"
  "engine/tests/a_test.cpp|    fall_asleep_count(3)|kept"
  "player/tests/c.sh|# sleep 1 in a comment|kept"
  "tests/support/waiting.cpp|        std::this_thread::sleep_for(poll_step)|kept"
  "main/tests/d_test.cpp|        QTest::qWait(300)SEMICOLON|kept"
  "main/tests/d_test.cpp|        QTest::qWait(400)SEMICOLON|found"
  "bench/player_bench.cpp|    std::this_thread::sleep_for(span)|kept")
file(REMOVE_RECURSE ${WORK_DIR})
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  string(REPLACE "SEMICOLON" ";" line "${line}")
  string(REPLACE "BRACKET" "[" line "${line}")
  file(APPEND ${WORK_DIR}/${file} "${line}\n")
endforeach()
file(WRITE ${WORK_DIR}/tests/test_waits_allowed.txt
     "# planted\ntests/support/waiting.cpp\nmain/tests/d_test.cpp: QTest::qWait(300);\n")
find_pauses(${WORK_DIR} ${WORK_DIR}/tests/test_waits_allowed.txt faults)
set(wrong "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  string(REPLACE "SEMICOLON" ";" line "${line}")
  string(REPLACE "BRACKET" "[" line "${line}")
  string(STRIP "${line}" trimmed)
  string(FIND "${faults}" "${file}: ${trimmed}\n" at)
  if(expected STREQUAL "found" AND at EQUAL -1)
    string(APPEND wrong "not found: ${file}: ${trimmed}\n")
  elseif(expected STREQUAL "kept" AND NOT at EQUAL -1)
    string(APPEND wrong "wrongly found: ${file}: ${trimmed}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(wrong)
  message(FATAL_ERROR "${wrong}")
endif()
