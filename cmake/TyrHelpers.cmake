# Build helpers shared by every module.
#
# tyr_add_deliverable(<name> <VERSION_TAG> SOURCES ... [INCLUDES ...] [LIBS ...])
#   Makes <name>_core, a static library of the sources that tests link
#   directly, and lib<name>.so built from it with hidden visibility and a
#   linker version script that gives every exported name the version tag.
#
# tyr_add_tests(<target-name> LIBS ... SOURCES ...)
#   A GoogleTest executable registered with CTest.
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
  cmake_parse_arguments(A "" "WORKDIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test sees TYR_SOURCE_DIR and TYR_BINARY_DIR in its environment.
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/test_env.cpp)
  target_compile_definitions(${target} PRIVATE TYR_SOURCE_DIR_PATH="${CMAKE_SOURCE_DIR}"
                                               TYR_BINARY_DIR_PATH="${CMAKE_BINARY_DIR}")
  if(NOT A_WORKDIR)
    set(A_WORKDIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${A_WORKDIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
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
