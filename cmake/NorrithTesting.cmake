# norrith_add_gtest(<name> [PROGRAMS] SOURCES ... [LIBS ...])
# Native: one CTest test per GoogleTest case. Windows: one CTest test per
# executable, run under Wine through the cross-compiling emulator; Wine tests
# share one prefix, so they take it in turn (the wine_server fixture below
# makes it first). PROGRAMS marks the tests of what a user runs (dialog,
# norrithctl, the library, resources): the only ones a build with
# NORRITH_PROGRAM_TESTS_ONLY (the 32-bit one) runs. The others test code that
# the 64-bit build and the native builds already check.
include(GoogleTest)

option(NORRITH_PROGRAM_TESTS_ONLY "Run only the tests of the programs a user runs" OFF)

# norrith_wine_server_fixture(<fixture> <prefix>)
# Tests that run programs in <prefix> require <fixture>: its set-up makes the
# prefix before the first of them and, under the emulated 32-bit Wine, starts
# the prefix's server, which wine-run then keeps between programs (a process
# starts there in about 1 s with a server running, 8 s without); its
# clean-up stops the server after the last of them.
function(norrith_wine_server_fixture fixture prefix)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(bits 32)
  else()
    set(bits 64)
  endif()
  add_test(NAME ${fixture}_start COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --prefix ${prefix} --start-server ${bits})
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 600)
  add_test(NAME ${fixture}_stop COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-run --prefix ${prefix} --stop-server)
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 120)
endfunction()

if(WIN32)
  set(NORRITH_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_SOURCE_DIR}/tools/wine-run;--prefix;${NORRITH_WINEPREFIX})
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  norrith_wine_server_fixture(wine_server ${NORRITH_WINEPREFIX})
endif()

# TIMEOUT: seconds a Windows suite may run (600 by default). wine-run ends it
# then, with what it started; ctest's own limit stands a minute later.
function(norrith_add_gtest name)
  cmake_parse_arguments(ARG "PROGRAMS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(NORRITH_PROGRAM_TESTS_ONLY AND NOT ARG_PROGRAMS)
    # Defined, so that what follows it still applies, but neither built nor run.
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    # 77: wine-run could not run a 32-bit program here.
    math(EXPR _ctest_limit "${ARG_TIMEOUT} + 60")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine FIXTURES_REQUIRED wine_server TIMEOUT ${_ctest_limit}
      ENVIRONMENT "NORRITH_WINE_RUN_TIMEOUT=${ARG_TIMEOUT}" SKIP_RETURN_CODE 77)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
