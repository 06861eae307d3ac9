# Sources are collected per folder so that adding a file needs no edit here.
function(vell_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# With VELL_UNITY_LIBS a library's files are compiled in batches: most of a file's compile time is parsing the same
# engine and standard headers, parsed once a batch instead. Files that keep their own names for what every file of
# their kind names alike are left out by the pattern given and compiled on their own.
function(vell_unity_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ALONE" "")
  if(NOT VELL_UNITY_LIBS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELL_UNITY_BATCH_SIZE})
  if(arg_ALONE)
    get_target_property(srcs ${target} SOURCES)
    list(FILTER srcs INCLUDE REGEX "${arg_ALONE}")
    set_source_files_properties(${srcs} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# One test executable per folder of tests/, labelled with the folder's name (ctest -L graphics), linked with the
# libraries named after it. COST N starts its tests before those of lower cost when CTest runs tests in parallel.
# OPTIMISED keeps the tests' own code at -O1 in the release and sanitizer builds, for tests that check pixels every
# update.
function(vell_test_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OPTIMISED" "COST" "")
  if(NOT arg_COST)
    set(arg_COST 0)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  # Parsing GoogleTest costs more than most test files themselves; every test file includes it, so compiling it once
  # hides no missing include. The programs' flags match (those whose own code keeps its optimisation apart), so the
  # first program's header serves them all.
  if(arg_OPTIMISED)
    set(pch_kind optimised)
  else()
    set(pch_kind plain)
  endif()
  get_property(pch_from GLOBAL PROPERTY VELL_TEST_PCH_${pch_kind})
  if(VELL_UNITY_TESTS)
    # Most of the rest is parsing the same engine and standard headers: compiled in batches, they are parsed once a
    # batch.
    set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELL_UNITY_BATCH_SIZE})
  endif()
  if(pch_from)
    target_precompile_headers(test_${name} REUSE_FROM ${pch_from})
  else()
    set_property(GLOBAL PROPERTY VELL_TEST_PCH_${pch_kind} test_${name})
    target_precompile_headers(test_${name} PRIVATE <gtest/gtest.h>)
    if(VELL_UNITY_TESTS)
      target_precompile_headers(test_${name} PRIVATE <gmock/gmock.h> <algorithm> <cmath> <filesystem> <fstream>
                                <functional> <map> <memory> <random> <set> <sstream> <string> <thread> <vector>)
    endif()
  endif()
  # The libraries under test keep their optimisation; the tests' own code, mostly calls and checks, is compiled at
  # -Og in the release build, which takes more than a third off its compile time and barely changes its running time,
  # and at -O0 under the sanitizers, which check the same at any level and halves it again.
  if(arg_OPTIMISED)
    target_compile_options(test_${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  elseif(VELL_SANITIZE)
    target_compile_options(test_${name} PRIVATE -O0)
  else()
    target_compile_options(test_${name} PRIVATE $<$<CONFIG:Release>:-Og>)
  endif()
  target_link_libraries(test_${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Every test starts a program of its own; a fixed address spares each start the loader's relocations (a fifth of a
  # start-up under the sanitizers).
  target_link_options(test_${name} PRIVATE -no-pie)
  if(COMMAND vell_music_modules)
    vell_music_modules(test_${name})
  endif()
  target_compile_definitions(test_${name} PRIVATE VELL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(test_${name}
    PROPERTIES LABELS ${name} COST ${arg_COST}
    # One variable per property: the discovery script splits any list, so "A;B" would lose B.
    ENVIRONMENT "SDL_VIDEODRIVER=dummy"
    ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy"
    # Tests of a real X server's windows run under Xvfb through their own CTest entries.
    TEST_FILTER "-*OnX11.*"
    DISCOVERY_TIMEOUT 60)
endfunction()
