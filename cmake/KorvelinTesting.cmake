# korvelin_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
# A GoogleTest unit-test executable; every test case becomes a ctest test labelled "unit".
function(korvelin_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main korvelin_warnings)
  target_include_directories(${name} PRIVATE ${KORVELIN_INCLUDE_DIR})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS unit
    DISCOVERY_TIMEOUT 60)
endfunction()
