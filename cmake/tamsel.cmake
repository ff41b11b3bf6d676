# One static library per subsystem folder: every .cpp below the folder is part of it, so adding a
# source file needs no edit here. A subfolder with a CMakeLists.txt of its own is a target of its
# own and is left out (e.g. archive/script/, the archive's script library). Its tamsel_ links come
# from its row of the layer table (cmake/layers.cmake); extra arguments are outside libraries.
function(tamsel_library name dir)
  if(NOT DEFINED TAMSEL_LAYER_LINKS_${name} AND NOT name IN_LIST TAMSEL_LAYER_TARGETS)
    message(FATAL_ERROR "tamsel_${name} has no row in the layer table of docs/architecture.md")
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE _own LIST_DIRECTORIES false CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(_cm ${_own})
    get_filename_component(_sub ${_cm} DIRECTORY)
    list(FILTER _srcs EXCLUDE REGEX "^${_sub}/")
  endforeach()
  if(NOT _srcs)
    set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(tamsel_${name} STATIC ${_srcs})
  target_include_directories(tamsel_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tamsel_${name} PUBLIC ${TAMSEL_LAYER_LINKS_${name}} ${ARGN})
  if(TAMSEL_FUZZ)
    target_compile_options(tamsel_${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # Not the script bindings: each of their files repeats the same helper names by design.
  if(TAMSEL_UNITY AND NOT name MATCHES "_script$")
    set_target_properties(tamsel_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# Build-tree paths a program reads at run time (fixtures, tools, scratch folders), as NAME VALUE
# pairs; tests/support/buildpaths.h names them. They go into one generated source per program, not
# into compile definitions, so every other object is the same in each build tree and is shared
# through the compiler cache. Values may hold generator expressions.
function(tamsel_build_paths target)
  get_target_property(_done ${target} TAMSEL_BUILD_PATHS_SOURCE)
  if(NOT _done)
    set(_gen ${PROJECT_BINARY_DIR}/generated/buildpaths/${target}.cpp)
    file(GENERATE OUTPUT ${_gen} CONTENT "// Generated: the build-tree paths of ${target}.
#include \"tests/support/buildpaths.h\"

const testsupport::BuildPathEntry testsupport::kBuildPaths[] = {
$<TARGET_GENEX_EVAL:${target},$<JOIN:$<TARGET_PROPERTY:${target},TAMSEL_BUILD_PATHS>,\n>>
    {nullptr, nullptr}};
")
    target_sources(${target} PRIVATE ${_gen})
    set_target_properties(${target} PROPERTIES TAMSEL_BUILD_PATHS_SOURCE ${_gen})
  endif()
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _value)
    set_property(TARGET ${target} APPEND PROPERTY TAMSEL_BUILD_PATHS "    {\"${_name}\", \"${_value}\"},")
  endwhile()
endfunction()

# Long test programs run as several CTest entries, each a share of the program's cases
# (googletest's own sharding), so that no single program holds the tail of a parallel run:
# program=shares.
set(TAMSEL_TEST_SHARES partsengine_tests=4 graphengine_tests=3 shell_tests=3 libraries_tests=3
  plovengine_tests=2 vm_tests=2 hostile_counts=4)

# Registers <test> running <program> (arguments after it are passed on) as one CTest entry, or as
# <test>/1 ... <test>/N when the program's cases run in N shares; <out> gets the entries' names.
function(tamsel_add_test_program out test program)
  set(_shares 1)
  foreach(_pair IN LISTS TAMSEL_TEST_SHARES)
    if(_pair MATCHES "^${program}=([0-9]+)$")
      set(_shares ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(_entries)
  if(_shares EQUAL 1)
    add_test(NAME ${test} COMMAND ${program} ${ARGN})
    list(APPEND _entries ${test})
  else()
    foreach(_i RANGE 1 ${_shares})
      math(EXPR _index "${_i} - 1")
      add_test(NAME ${test}/${_i} COMMAND ${program} ${ARGN})
      set_tests_properties(${test}/${_i} PROPERTIES ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shares};GTEST_SHARD_INDEX=${_index}")
      list(APPEND _entries ${test}/${_i})
    endforeach()
  endif()
  set(${out} ${_entries} PARENT_SCOPE)
endfunction()

# One test program per folder of tests/.
function(tamsel_tests name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name}_tests ${_srcs})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # The test framework and the usual containers are parsed once per test program.
  target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <map> <memory>
    <string> <vector>)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  tamsel_build_paths(${name}_tests TAMSEL_TEST_TMP ${PROJECT_BINARY_DIR}/test-tmp)
  if(TAMSEL_TEST_DISCOVERY)
    # Discovered tests are not among the folder's tests scaled at its end.
    tamsel_test_timeout(_discovery 60)
    tamsel_test_timeout(_limit 300)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT ${_discovery} PROPERTIES TIMEOUT ${_limit})
  else()
    tamsel_add_test_program(_entries ${name}_tests ${name}_tests)
    set_tests_properties(${_entries} PROPERTIES TIMEOUT 900)
  endif()
endfunction()

# Assembles compiled-script text into an .okb at build time with okbasm; <target> builds after it.
# Extra arguments are okbasm options (e.g. --compress stored, --magic OK3) for malformed variants;
# a --debug-file FILE among them is an output too.
function(tamsel_assemble target source output)
  get_filename_component(_dir ${output} DIRECTORY)
  set(_outputs ${output})
  list(FIND ARGN --debug-file _at)
  if(_at GREATER -1)
    math(EXPR _at "${_at} + 1")
    list(GET ARGN ${_at} _debug)
    list(APPEND _outputs ${_debug})
  endif()
  # The dependency list lies apart from the output: a game folder holds only the game's files.
  file(RELATIVE_PATH _rel ${PROJECT_BINARY_DIR} ${output})
  set(_depfile ${PROJECT_BINARY_DIR}/okbasm-deps/${_rel}.d)
  get_filename_component(_depdir ${_depfile} DIRECTORY)
  # Each rule makes its own folders (the folder race), with the shell's mkdir: a cmake process per
  # rule cost a build more than assembling the small scripts.
  add_custom_command(OUTPUT ${_outputs}
    COMMAND mkdir -p ${_dir} ${_depdir}
    COMMAND $<TARGET_FILE:okbasm> ${ARGN} ${source} -o ${output} --depfile ${_depfile}
    DEPENDS okbasm ${source}
    DEPFILE ${_depfile}
    COMMENT "Assembling ${output}"
    VERBATIM)
  tamsel_fixture_output(${target} okb ${output})
endfunction()

# Gives <target> a build-time <output> through one fixture target per target, kind and folder (the
# custom command's folder): a target per file would cost the Makefile generator a make and a cmake
# run per file on every build.
function(tamsel_fixture_output target kind output)
  file(RELATIVE_PATH _here ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(MAKE_C_IDENTIFIER "${kind}_${target}_${_here}" _name)
  if(NOT TARGET ${_name})
    add_custom_target(${_name})
    set_property(GLOBAL APPEND PROPERTY TAMSEL_FIXTURE_TARGETS ${_name})
    add_dependencies(${target} ${_name})
  endif()
  target_sources(${_name} PRIVATE ${output})
endfunction()

# Writes EX text (cp932) as a binary .ex image at build time with exbin -t; <target> builds after
# it. Files the source includes go in the extra arguments, so that changing them rebuilds it.
function(tamsel_ex_text target source output)
  get_filename_component(_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND mkdir -p ${_dir}
    COMMAND $<TARGET_FILE:exbin> -t ${source} -o ${output}
    DEPENDS exbin ${source} ${ARGN}
    COMMENT "Writing ${output}"
    VERBATIM)
  tamsel_fixture_output(${target} ex ${output})
endfunction()
