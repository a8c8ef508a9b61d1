# Runs tools/check-layering on this fixture, whose files plant one fault of
# each kind beside includes that are allowed: the check must exit 1 and print
# exactly the lines of expected.txt.
# cmake -DCHECK=<tools/check-layering> -P selftest.cmake
get_filename_component(fixture ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
execute_process(COMMAND ${CHECK} --root ${fixture}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(READ ${fixture}/expected.txt expected)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "check-layering exited with ${status}, not 1:\n${output}${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "check-layering printed:\n${output}\nexpected:\n${expected}")
endif()
