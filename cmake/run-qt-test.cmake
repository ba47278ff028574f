# Runs one Qt Test program for CTest: cmake -P run-qt-test.cmake <program> [arguments...]. It passes only when
# the program exits with status 0 and has printed its closing totals line. A program that ends before its last
# case, with status 0 (a dialog's answer that ends the program, an event loop left too early), prints no totals
# and so fails here, where CTest alone would count it as passed.
set(command)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 3 ${last})
    list(APPEND command "${CMAKE_ARGV${index}}")
endforeach()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${CMAKE_ARGV3} ended with status ${status}")
endif()
if(NOT output MATCHES "(^|\n)Totals: [0-9]+ passed, 0 failed, [0-9]+ skipped")
    message(FATAL_ERROR "${CMAKE_ARGV3} ended before its closing totals line: it stopped before its last case")
endif()
