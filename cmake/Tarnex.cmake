# Shared build helpers.

# Every folder has one layout, wired by the function of its kind:
#   include/<name>/   the headers other folders may use        src/    sources and private headers
#   tests/            its test program (sees src/)              bench/  its benchmark program
#   fuzz/<T>.cpp      fuzz target T, its inputs in fuzz/<T>/    demo/   a program to try it by hand
#   testing/          test support that other test programs link (a testing library)
#   data/, tools/     data files, and the scripts that turn them into sources at build time
#   README.md         what it is, what it builds on, how to try it
# The kinds:
#   tarnex_layer(TARGET ...)               a platform layer, installed with its headers
#   tarnex_library(TARGET ...)             a library
#   tarnex_component_library(TARGET ...)   a library of components, installed and registered
#   tarnex_program(TARGET ...)             a program, installed
#   tarnex_testing_library(TARGET ...)     test support, built with the tests only (headers only when it
#                                          has no src/)
#   tarnex_interface_library(TARGET IDL)   a type library of interfaces/ (see below)
# Their arguments:
#   STATIC | MODULE         the kind of library (shared by default)
#   COMPONENT               a layer that is also a library of components
#   INSTALL_HEADERS         a library or component library whose include/ is installed
#   NOT_INSTALLED           a library or program used only inside the build
#   SOURCES ...             its sources (default src/*.cpp)
#   MAIN file CORE name     a program whose sources but MAIN form the static library CORE, which its
#                           tests, benchmarks and fuzz targets link
#   PUBLIC ... PRIVATE ...  what it links
#   TESTS name              a test program of tests/*.cpp (or TEST_SOURCES ...) linking TEST_LIBS
#   COST filter             its cases that run longest (a --gtest_filter), which a parallel ctest starts first
#   BENCH name              a benchmark program of bench/*.cpp (or BENCH_SOURCES ...) linking BENCH_LIBS,
#                           with Google Benchmark's main unless BENCH_MAIN names a library holding one
#   BENCH_EACH              a benchmark program bench_X of each bench/X.cpp instead
#   FUZZ T...               fuzz targets fuzz/T.cpp over fuzz/T/, linking FUZZ_LIBS
#   DEMO name               a demo program of demo/*.cpp linking DEMO_LIBS
# The test, benchmark and fuzz programs link the folder's target and platform_test, and see its src/
# and tests/.
# $<LINK_LIBRARY:LOADED,lib>: a library that is loaded wherever its user is, though nothing calls it
# (it registers itself when it loads), which the linker's --as-needed would otherwise leave out.
set(CMAKE_LINK_LIBRARY_USING_LOADED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_LOADED_SUPPORTED TRUE)

set(TARNEX_FOLDER_OPTIONS STATIC MODULE COMPONENT INSTALL_HEADERS NOT_INSTALLED BENCH_EACH)
set(TARNEX_FOLDER_VALUES TESTS COST BENCH BENCH_MAIN DEMO MAIN CORE)
set(TARNEX_FOLDER_LISTS SOURCES PUBLIC PRIVATE TEST_SOURCES TEST_LIBS BENCH_SOURCES BENCH_LIBS FUZZ FUZZ_LIBS DEMO_SOURCES
    DEMO_LIBS)

function(tarnex_layer target)
  tarnex_folder(layer ${target} ${ARGN})
endfunction()

function(tarnex_library target)
  tarnex_folder(library ${target} ${ARGN})
endfunction()

function(tarnex_component_library target)
  tarnex_folder(component ${target} ${ARGN})
endfunction()

function(tarnex_program target)
  tarnex_folder(program ${target} ${ARGN})
endfunction()

function(tarnex_testing_library target)
  if(TARNEX_BUILD_TESTS)
    tarnex_folder(testing ${target} ${ARGN})
  endif()
endfunction()

function(tarnex_folder kind target)
  cmake_parse_arguments(F "${TARNEX_FOLDER_OPTIONS}" "${TARNEX_FOLDER_VALUES}" "${TARNEX_FOLDER_LISTS}" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT F_SOURCES)
    file(GLOB F_SOURCES CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  endif()

  if(NOT F_SOURCES AND kind STREQUAL "testing")
    # Headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${dir}/include)
    target_link_libraries(${target} INTERFACE ${F_PUBLIC})
    return()
  endif()
  if(kind STREQUAL "program" AND F_CORE)
    # The program's parts but its main, in a library its tests drive.
    list(REMOVE_ITEM F_SOURCES ${dir}/${F_MAIN})
    add_library(${F_CORE} STATIC ${F_SOURCES})
    target_include_directories(${F_CORE} PUBLIC ${dir}/src)
    target_link_libraries(${F_CORE} PUBLIC ${F_PUBLIC} PRIVATE ${F_PRIVATE})
    set(F_SOURCES ${F_MAIN})
    set(F_PUBLIC ${F_CORE})
  endif()
  if(kind STREQUAL "program")
    add_executable(${target} ${F_SOURCES})
    if(NOT F_NOT_INSTALLED)
      install(TARGETS ${target})
    endif()
  else()
    set(type)
    if(F_STATIC)
      set(type STATIC)
    elseif(F_MODULE)
      set(type MODULE)
    endif()
    add_library(${target} ${type} ${F_SOURCES})
    if(EXISTS ${dir}/include)
      target_include_directories(${target} PUBLIC ${dir}/include)
    endif()
    if(NOT F_NOT_INSTALLED AND NOT kind STREQUAL "testing")
      if(kind STREQUAL "layer" OR F_INSTALL_HEADERS)
        tarnex_install(${target})
      elseif(NOT F_STATIC)
        install(TARGETS ${target})
      endif()
    endif()
    if(kind STREQUAL "component" OR F_COMPONENT)
      set_property(GLOBAL APPEND PROPERTY TARNEX_COMPONENTS ${target})
    endif()
  endif()
  if(EXISTS ${dir}/src)
    target_include_directories(${target} PRIVATE ${dir}/src)
  endif()
  target_link_libraries(${target} PUBLIC ${F_PUBLIC} PRIVATE ${F_PRIVATE})

  if(F_DEMO)
    if(NOT F_DEMO_SOURCES)
      file(GLOB F_DEMO_SOURCES CONFIGURE_DEPENDS ${dir}/demo/*.cpp)
    endif()
    add_executable(${F_DEMO} ${F_DEMO_SOURCES})
    target_link_libraries(${F_DEMO} PRIVATE ${target} ${F_DEMO_LIBS})
  endif()

  if(NOT TARNEX_BUILD_TESTS)
    return()
  endif()
  # What the folder's own test, benchmark and fuzz programs link besides their sources.
  set(self ${target})
  if(kind STREQUAL "program")
    set(self ${F_CORE})
  endif()

  if(F_TESTS)
    if(NOT F_TEST_SOURCES)
      file(GLOB F_TEST_SOURCES CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    endif()
    tarnex_test(${F_TESTS} SOURCES ${F_TEST_SOURCES} LIBS ${self} ${F_TEST_LIBS} platform_test COST ${F_COST})
    tarnex_sees_folder(${F_TESTS})
  endif()

  if(NOT F_BENCH_MAIN)
    set(F_BENCH_MAIN benchmark::benchmark_main)
  endif()
  if(F_BENCH)
    if(NOT F_BENCH_SOURCES)
      file(GLOB F_BENCH_SOURCES CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    endif()
    tarnex_folder_bench(${F_BENCH} ${F_BENCH_SOURCES} LIBS ${self} ${F_BENCH_LIBS} platform_test ${F_BENCH_MAIN})
  endif()
  if(F_BENCH_EACH)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    foreach(source ${sources})
      get_filename_component(name ${source} NAME_WE)
      tarnex_folder_bench(bench_${name} ${source} LIBS ${self} ${F_BENCH_LIBS} platform_test ${F_BENCH_MAIN})
    endforeach()
  endif()

  foreach(fuzz ${F_FUZZ})
    tarnex_fuzz(${fuzz} SOURCES ${dir}/fuzz/${fuzz}.cpp LIBS ${self} ${F_FUZZ_LIBS} platform_test CORPUS ${dir}/fuzz/${fuzz})
    tarnex_sees_folder(${fuzz})
  endforeach()
endfunction()

# tarnex_folder_bench(NAME SOURCES... LIBS ...): a benchmark program of the folder.
function(tarnex_folder_bench name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  tarnex_sees_folder(${name})
endfunction()

# A program of the folder's tests, benchmarks or fuzz targets sees its private headers.
function(tarnex_sees_folder target)
  foreach(sub src tests)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
      target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    endif()
  endforeach()
endfunction()

# tarnex_test(NAME SOURCES... LIBS ... [TIMEOUT SECONDS] [COST FILTER]): a GoogleTest program registered
# with CTest, with the test main of platform/testing; TIMEOUT for cases that run a whole program for
# minutes; the cases of the gtest filter COST have a high cost, so that a parallel run starts them first.
function(tarnex_test name)
  cmake_parse_arguments(T "" "TIMEOUT;COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock platform_test_main Threads::Threads)
  set(properties ENVIRONMENT "TARNEX_TEST_BIN=$<TARGET_FILE_DIR:${name}>;ASAN_OPTIONS=detect_leaks=1")
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_COST)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER ${T_COST}
      PROPERTIES ${properties} COST 1000)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER -${T_COST} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
  endif()
endfunction()

# tarnex_script_client(TEST CLIENT SOURCE COMPONENT PREFIX): a client program that reaches the
# component only through its registration, built before TEST, which finds both by the definitions
# PREFIX_AUTOMATION_LIBRARY and PREFIX_SCRIPT_CLIENT.
function(tarnex_script_client test client source component prefix)
  add_executable(${client} ${source})
  target_link_libraries(${client} PRIVATE platform_com)
  add_dependencies(${test} ${client})
  target_compile_definitions(${test} PRIVATE
    ${prefix}_AUTOMATION_LIBRARY="$<TARGET_FILE:${component}>"
    ${prefix}_SCRIPT_CLIENT="$<TARGET_FILE:${client}>")
endfunction()

# tarnex_install(TARGET): installs a library and the public headers of its folder's include/.
function(tarnex_install target)
  install(TARGETS ${target})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    install(DIRECTORY include/ TYPE INCLUDE)
  endif()
endfunction()

# tarnex_idl(TARGET IDL [IMPORTS target...]): generates the C++ declarations, implementation bases and
# dispatch tables of a type library and builds them into a library target.
function(tarnex_idl target idl)
  cmake_parse_arguments(I "" "" "IMPORTS" ${ARGN})
  get_filename_component(base ${idl} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/interfaces)
  set(gen ${CMAKE_SOURCE_DIR}/tools/idlgen/src/idlgen.py)
  add_custom_command(
    OUTPUT ${out}/${base}.h ${out}/${base}_dispatch.cpp
    COMMAND ${Python3_EXECUTABLE} ${gen} ${CMAKE_CURRENT_SOURCE_DIR}/${idl} ${out}
    DEPENDS ${gen} ${CMAKE_CURRENT_SOURCE_DIR}/${idl}
    COMMENT "Generating interfaces of ${base}")
  add_library(${target} ${out}/${base}_dispatch.cpp ${out}/${base}.h)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC platform_com ${I_IMPORTS})
endfunction()

# tarnex_interface_library(TARGET IDL [IMPORTS target...]): the type library of a providing component
# library, installed with its generated header as include/interfaces/<Name>.h.
function(tarnex_interface_library target idl)
  tarnex_idl(${target} ${idl} ${ARGN})
  tarnex_install(${target})
  get_filename_component(name ${idl} NAME_WE)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/generated/interfaces/${name}.h DESTINATION include/interfaces)
endfunction()

# tarnex_fuzz(NAME SOURCES... LIBS... CORPUS dir): a fuzz target defining LLVMFuzzerTestOneInput.
# With TARNEX_FUZZ (clang) it is a libFuzzer program; otherwise a replay main runs it over
# the files given. Either way a CTest (label "fuzz") runs it once over every file under
# CORPUS (seeds and regression inputs).
function(tarnex_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  if(TARNEX_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE platform_fuzz_replay)
  endif()
  add_dependencies(fuzzers ${name})
  add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${F_CORPUS})
  set_tests_properties(${name}.corpus PROPERTIES LABELS fuzz
    ENVIRONMENT "TARNEX_TEST_BIN=$<TARGET_FILE_DIR:${name}>;ASAN_OPTIONS=detect_leaks=1")
endfunction()

# tarnex_database(NAME SOURCES...): makes ${CMAKE_BINARY_DIR}/share/tarnex/NAME from Jet DDL sources
# (platform/dao/ddl), run in order, and installs it with the program's data.
function(tarnex_database name)
  set(out ${CMAKE_BINARY_DIR}/share/tarnex/${name})
  set(sources)
  foreach(source ${ARGN})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND mkmdb ${out} ${sources}
    DEPENDS mkmdb ${sources}
    COMMENT "Making ${name}")
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(database_${target} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION share/tarnex)
endfunction()
