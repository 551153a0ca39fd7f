# rsx_library(NAME SOURCES... [DEPS libs...]): a subsystem library whose include root is the project root.
function(rsx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY RSX_ALL_LIBRARIES ${name})
endfunction()

# rsx_test(NAME SOURCES... [DEPS libs...] [LABELS label]): a GoogleTest executable registered with CTest.
# Each test gets RSX_SOURCE_DIR and RSX_BINARY_DIR; tests that touch user folders isolate themselves
# (rsxtest::CIsolatedUser). One label only: a list would shift the discovered tests' property pairs.
function(rsx_test name)
  cmake_parse_arguments(ARG "" "LABELS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    # gtest_discover_tests splits a list value into separate arguments, so a two-entry ENVIRONMENT loses
    # its second entry: each variable goes through a property of its own.
    PROPERTIES LABELS "${ARG_LABELS}"
               ENVIRONMENT "RSX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "RSX_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
endfunction()
