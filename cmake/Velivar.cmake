# velivar_library(<name> SOURCES ... [DEPS ...])
# One static library per library folder; its public headers sit in the folder.
function(velivar_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# velivar_test(<name> SOURCES ... [DEPS ...])
# One GoogleTest binary per library, registered with CTest.
function(velivar_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELIVAR_VIDEO=headless")
endfunction()

# velivar_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark program.
function(velivar_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# The game folder the build fills with the sample pile, and its genpile/
# (the first folder of the game's resource search path).
set(VELIVAR_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(VELIVAR_GENPILE ${VELIVAR_GAME_DIR}/genpile)
# The English language folder, where strings.res goes (never into genpile/,
# where it would shadow the language's).
set(VELIVAR_ENGPILE ${VELIVAR_GAME_DIR}/engpile)
