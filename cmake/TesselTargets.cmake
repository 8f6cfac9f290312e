# Helpers that every module uses to declare tests, fuzz targets and benchmarks.
include(CTest)

find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark QUIET)

# tessel_add_test(NAME SOURCES src... LIBS lib...)
# One GoogleTest executable; its cases are registered with CTest one by one.
function(tessel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tessel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Two properties rather than one list: a list would be split at its ";".
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TESSEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
               ENVIRONMENT_MODIFICATION "TESSEL_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
endfunction()

# tessel_add_fuzzer(NAME SOURCES src... LIBS lib...)
# Built only in the fuzz configuration (clang, libFuzzer, the sanitizers),
# which builds and runs the tests as well.
function(tessel_add_fuzzer name)
  if(NOT TESSEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TESSEL_FUZZERS ${name})
endfunction()

# tessel_add_benchmark(NAME SOURCES src... LIBS lib...)
# Google Benchmark executables; `make bench` runs them, the tests never do.
function(tessel_add_benchmark name)
  if(TESSEL_FUZZ OR TESSEL_SANITIZE OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} tessel_test_support benchmark::benchmark)
endfunction()

# tessel_add_subfolders(): adds every subfolder of the current folder that has
# a CMakeLists.txt, in name order, so a new module part joins by existing.
function(tessel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
