# korvelin_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# A GoogleTest unit-test executable; every test case becomes a ctest test labelled "unit"
# and with the LABELS given. "threads" marks tests that run threads of their own:
# scripts/test.sh runs them under ThreadSanitizer as well.
function(korvelin_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main korvelin_warnings)
  target_include_directories(${name} PRIVATE ${KORVELIN_INCLUDE_DIR})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS unit
    DISCOVERY_TIMEOUT 60)
  if(ARG_LABELS)
    # The discovered tests are known only when ctest reads the test list; a file
    # included after it sets the full list of labels on them (${name}_TESTS).
    set(labels unit ${ARG_LABELS})
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# korvelin_add_e2e_test(<name> SOURCES <files...> [LIBS <targets...>] [PROGRAMS <targets...>])
# A GoogleTest end-to-end test executable linked with the harness (korvelin_e2e,
# "e2e/harness.h"); every test case becomes a ctest test labelled "e2e" that runs
# as its own process in its own network namespace. The build-tree path of each
# PROGRAMS target is available to the tests as e2e::ProgramPath("<target>").
function(korvelin_add_e2e_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROGRAMS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/e2e/e2e_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} korvelin_e2e GTest::gtest korvelin_warnings)
  target_include_directories(${name} PRIVATE ${KORVELIN_INCLUDE_DIR})
  set(programs "")
  foreach(program IN LISTS ARG_PROGRAMS)
    string(APPEND programs "${program}=$<TARGET_FILE:${program}>|")
    add_dependencies(${name} ${program})
  endforeach()
  target_compile_definitions(${name} PRIVATE "KORVELIN_E2E_PROGRAMS=\"${programs}\"")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS e2e TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()
