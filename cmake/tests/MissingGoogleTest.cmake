# Configures the project where GoogleTest cannot be found, or is named by a
# folder that does not hold it: the configure step must stop with a message
# that says so, never go on without the test suites.
#   cmake -DSOURCE=<project> -DSCRATCH=<folder> -P MissingGoogleTest.cmake
set(_hidden
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  "-DCMAKE_IGNORE_PATH=/usr/src/googletest\;/usr/local/src/googletest\;/opt/googletest")
set(_cases nowhere not_source)
set(_args_nowhere ${_hidden})
set(_args_not_source -DNORRITH_GOOGLETEST_SOURCE=${SCRATCH})
set(_message_nowhere "GoogleTest not found, and every test suite needs it")
set(_message_not_source "is not a GoogleTest source folder")

set(_failures 0)
foreach(case IN LISTS _cases)
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH}/build -G "Unix Makefiles" ${_args_${case}}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages: compare with the line breaks undone.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
  string(FIND "${flat}" "${_message_${case}}" at)
  if(result EQUAL 0 OR at EQUAL -1 OR EXISTS ${SCRATCH}/build/Makefile)
    message(SEND_ERROR "${case}: configure gave ${result}, generated: ${out}\n${err}")
    math(EXPR _failures "${_failures} + 1")
  else()
    message(STATUS "${case}: the configure step stopped as it should")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} case(s) went on without GoogleTest")
endif()
