# GoogleTest, which every test suite needs: a missing one stops the configure
# step, it never turns suites off. Taken from, in this order:
#   NORRITH_GOOGLETEST_SOURCE  a GoogleTest source folder, if given;
#   the installed GTest package (find_package; a cross build searches only
#     its own root, so it never picks up the host's libraries);
#   the distribution's source folder (Debian's googletest package), built
#     here with this build's compiler and flags.
set(NORRITH_GOOGLETEST_SOURCE "" CACHE PATH "GoogleTest source folder to build the tests against")

function(_norrith_googletest_from_source folder)
  if(NOT EXISTS ${folder}/CMakeLists.txt OR NOT EXISTS ${folder}/googlemock)
    message(FATAL_ERROR "GoogleTest: ${folder} is not a GoogleTest source folder (it needs CMakeLists.txt and googlemock/).")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${folder} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  message(STATUS "GoogleTest: built from ${folder}")
endfunction()

if(NORRITH_GOOGLETEST_SOURCE)
  _norrith_googletest_from_source(${NORRITH_GOOGLETEST_SOURCE})
  return()
endif()

find_package(GTest CONFIG QUIET)
if(GTest_FOUND AND TARGET GTest::gtest_main AND TARGET GTest::gmock)
  message(STATUS "GoogleTest: package ${GTest_DIR}")
  return()
endif()

find_path(NORRITH_GOOGLETEST_DISTRIBUTION_SOURCE NAMES CMakeLists.txt googlemock
  PATHS /usr/src/googletest /usr/local/src/googletest /opt/googletest
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NORRITH_GOOGLETEST_DISTRIBUTION_SOURCE)
  _norrith_googletest_from_source(${NORRITH_GOOGLETEST_DISTRIBUTION_SOURCE})
  return()
endif()

message(FATAL_ERROR "GoogleTest not found, and every test suite needs it. Install it "
  "(Debian: apt-get install googletest, or run scripts/install-deps), "
  "or name a GoogleTest source folder with -DNORRITH_GOOGLETEST_SOURCE=<folder>.")
