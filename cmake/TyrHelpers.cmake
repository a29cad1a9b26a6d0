# Build helpers shared by every module.
#
# tyr_add_deliverable(<name> <VERSION_TAG> SOURCES ... [INCLUDES ...] [LIBS ...])
#   Makes <name>_core, a static library of the sources that tests link
#   directly, and lib<name>.so built from it with hidden visibility and a
#   linker version script that gives every exported name the version tag.
#
# tyr_add_tests(<target-name> LIBS ... SOURCES ... [TEST_FILTER <gtest filter>])
#   A GoogleTest executable registered with CTest; TEST_FILTER leaves out of
#   the registered tests those that another ctest test runs (e.g. on an X
#   server).
#
# tyr_add_test_dirs(<root> LIBS ...)
#   One test executable for every "tests" folder below <root>, at any depth.

function(tyr_add_deliverable name tag)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name}_core STATIC ${A_SOURCES})
  target_include_directories(${name}_core PUBLIC ${A_INCLUDES})
  target_link_libraries(${name}_core PUBLIC platform ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name}_core PRIVATE ${upper}_BUILDING=1)

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${script} "${tag} {\n  global: *;\n};\n")
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_core>")
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_include_directories(${name} PUBLIC ${A_INCLUDES})
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}")
  if(NOT TYR_SANITIZE AND NOT TYR_TSAN)
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
endfunction()

function(tyr_add_tests target)
  if(NOT TYR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "WORKDIR;TEST_FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test sees TYR_SOURCE_DIR and TYR_BINARY_DIR in its environment.
  # Only test_env.cpp holds the folders' paths, so that the other objects
  # are the same in every clone and come from the compiler cache.
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/test_env.cpp)
  # Helpers several test programs share (cmake/*.h) are found by name.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/test_env.cpp PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON
    COMPILE_DEFINITIONS "TYR_SOURCE_DIR_PATH=\"${CMAKE_SOURCE_DIR}\";TYR_BINARY_DIR_PATH=\"${CMAKE_BINARY_DIR}\"")
  if(TARGET tyr_test_pch)
    # GoogleTest's headers, parsed once for all test programs.
    target_precompile_headers(${target} REUSE_FROM tyr_test_pch)
    tyr_test_compile_options(${target})
  endif()
  if(NOT A_WORKDIR)
    set(A_WORKDIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(filter "")
  if(A_TEST_FILTER)
    set(filter TEST_FILTER ${A_TEST_FILTER})
  endif()
  # NO_PRETTY_VALUES: a parameterised test keeps its own name, without the
  # printed parameter (bytes of pointers among them), so that its name, and
  # ctest's record of its time, stay the same from build to build.
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${A_WORKDIR}
    NO_PRETTY_VALUES
    ${filter}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# Options every test program's objects share with the precompiled header.
function(tyr_test_compile_options target)
  # No time stamp in the header's image, so the compiler cache can keep it;
  # position-independent like the programs that link Qt. The tests' own
  # code is not optimised (a third less compile time) and carries no line
  # tables (a tenth less; a sanitizer report still names the test's
  # functions, and the lines of the libraries, which keep the build's
  # optimisation and line tables).
  target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp -fPIC -O0 -g0)
  if(TYR_FUZZ AND TYR_FUZZ_COVERAGE)
    # The test code needs no fuzzing coverage of its own.
    target_compile_options(${target} PRIVATE
      -fno-sanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table)
  endif()
endfunction()

# tyr_add_test_pch(): with clang, GoogleTest's headers are compiled once
# into a precompiled header that every test program reuses (the tests'
# own definitions may add to it; options must match).
function(tyr_add_test_pch)
  if(NOT TYR_TESTS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(tyr_test_pch ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(tyr_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(tyr_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  tyr_test_compile_options(tyr_test_pch)
endfunction()

function(tyr_add_test_dirs root prefix)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/*.cpp)
  list(FILTER tests INCLUDE REGEX "/tests/[^/]+\\.cpp$")
  set(dirs "")
  foreach(t IN LISTS tests)
    get_filename_component(d ${t} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d IN LISTS dirs)
    file(RELATIVE_PATH rel ${root} ${d})
    string(REPLACE "/" "_" tname "${prefix}_${rel}")
    string(REPLACE "_tests" "" tname "${tname}")
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    tyr_add_tests(${tname}_tests SOURCES ${srcs} LIBS ${A_LIBS})
  endforeach()
endfunction()
