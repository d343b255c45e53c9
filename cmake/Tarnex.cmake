# Shared build helpers.

# Every folder has one layout, wired by the function of its kind:
#   include/<name>/   the headers other folders may use        src/    sources and private headers, in
#                                                              part folders src/<part>/ where it is large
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
#   SOURCES ...             its sources (default src/*.cpp and src/*/*.cpp; in SOURCES, TEST_SOURCES and BENCH_SOURCES a
#                           folder stands for its *.cpp and *.h)
#   SOURCE_OPTIONS file... -option...
#                           compile options of some of its sources
#   IDL file IMPORTS ...    a testing library that is the type library of the tests' own interfaces
#   MAIN file CORE name     a program whose sources but MAIN form the static library CORE, which its
#                           tests, benchmarks and fuzz targets link
#   PUBLIC ... PRIVATE ...  what it links
#   TESTS name              a test program of tests/*.cpp (or TEST_SOURCES ...) linking TEST_LIBS
#   COST filter             its cases that run longest (a --gtest_filter), which a parallel ctest starts first
#   SLOW filter             its cases that run a whole program or calibration (a --gtest_filter): label "slow",
#                           which the quick tier leaves out; they start first and may take TARNEX_SLOW_TIMEOUT
#   TEST_RESOURCES name ... Qt resources of the test program: the arguments of qt_add_resources after it
#   BENCH name              a benchmark program of bench/*.cpp (or BENCH_SOURCES ...) linking BENCH_LIBS,
#                           with Google Benchmark's main unless BENCH_MAIN names a library holding one
#   BENCH_EACH              a benchmark program bench_X of each bench/X.cpp instead
#   FUZZ T...               fuzz targets fuzz/T.cpp over fuzz/T/, linking FUZZ_LIBS
#   DEMO name               a demo program of demo/*.cpp linking DEMO_LIBS
#   DEMO_WITH_TESTS         the demo runs on the tests' support: built with the tests only
#   DEMO_INSTALLED          the demo is installed with the programs
#   AUTOMOC                 the target (and a program's CORE) has Qt's meta-object compiler run
#   PROGRAM_LIBS ...        what a program with a CORE links beside it
#   LOADS module ...        modules the target loads when it needs them: built with it, their headers seen
# What the folder's other programs (tests, benchmarks, fuzz targets, demos) find at run time:
#   RUNTIME DEF=target ...  DEF="$<TARGET_FILE:target>" and a build dependency; a bare target only
#                           the dependency
#   DATABASES file ...      TARNEX_DATABASES, the build's share/tarnex, and those databases built first
#   DEFINITIONS ...         compile definitions
# Then, each as often as needed, sub-calls up to the next one:
#   TEST_PROGRAM name SOURCES ... LIBS ... [TIMEOUT s] [COST filter] [SLOW filter] [SERIAL filter]
#                           [RUNTIME|DATABASES|DEFINITIONS ...]
#                           another test program (a process of its own) linking the folder's target
#   PEER name SOURCES ... LIBS ... [RUNTIME|DATABASES|DEFINITIONS ...]
#                           a second-process program the tests start, built before them
#   TEST_MODULE name SOURCES ... LIBS ... [DEFINITIONS ...]
#                           a component library of the tests that nothing links, built before them
#   DEMO_PROGRAM name SOURCES ... LIBS ... [WITH_TESTS] [INSTALLED]
#                           another demo program
#   GENERATED name SCRIPT script ARGS ...
#                           a source made at build time by the Python script, called with ARGS and the
#                           output, generated/name in the build folder
#   DATABASE name SOURCES ...  [WITH data-file ...]
#                           a delivered database of Jet DDL sources (or GENERATED names), see tarnex_database;
#                           what installs it installs the data files WITH it
#   DATA_FILE name SOURCE file
#                           a file delivered beside the databases
# A testing library gets the RUNTIME, DATABASES and DEFINITIONS itself.
# The test, benchmark and fuzz programs link the folder's target and platform_test, and see its src/
# and tests/; a demo sees them as well.
# $<LINK_LIBRARY:LOADED,lib>: a library that is loaded wherever its user is, though nothing calls it
# (it registers itself when it loads), which the linker's --as-needed would otherwise leave out.
set(CMAKE_LINK_LIBRARY_USING_LOADED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_LOADED_SUPPORTED TRUE)

set(TARNEX_FOLDER_OPTIONS STATIC MODULE COMPONENT INSTALL_HEADERS NOT_INSTALLED BENCH_EACH DEMO_WITH_TESTS
DEMO_INSTALLED
    AUTOMOC)
set(TARNEX_FOLDER_VALUES TESTS COST SLOW BENCH BENCH_MAIN DEMO MAIN CORE)
set(TARNEX_FOLDER_LISTS SOURCES PUBLIC PRIVATE PROGRAM_LIBS TEST_SOURCES TEST_LIBS BENCH_SOURCES BENCH_LIBS FUZZ
    FUZZ_LIBS DEMO_SOURCES DEMO_LIBS RUNTIME DATABASES DEFINITIONS LOADS SOURCE_OPTIONS IDL IMPORTS TEST_RESOURCES)
set(TARNEX_SUBCALLS TEST_PROGRAM PEER TEST_MODULE DEMO_PROGRAM GENERATED DATABASE DATA_FILE)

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
  tarnex_split_subcalls(main subcalls ${ARGN})
  cmake_parse_arguments(F "${TARNEX_FOLDER_OPTIONS}" "${TARNEX_FOLDER_VALUES}" "${TARNEX_FOLDER_LISTS}" ${main})
  set(wiring RUNTIME ${F_RUNTIME} DATABASES ${F_DATABASES} DEFINITIONS ${F_DEFINITIONS})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT F_SOURCES)
    file(GLOB F_SOURCES CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*/*.cpp)
  endif()
  tarnex_expand_sources(F_SOURCES ${F_SOURCES})
  set(generated)
  foreach(subcall ${subcalls})
    string(REPLACE "|" ";" subcall "${subcall}")
    list(POP_FRONT subcall call name)
    if(call STREQUAL "GENERATED")
      cmake_parse_arguments(G "" "SCRIPT" "ARGS" ${subcall})
      tarnex_generated(${name} ${G_SCRIPT} ${G_ARGS})
      list(APPEND F_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/generated/${name})
      list(APPEND generated ${name})
    endif()
  endforeach()
  foreach(subcall ${subcalls})
    string(REPLACE "|" ";" subcall "${subcall}")
    list(POP_FRONT subcall call name)
    cmake_parse_arguments(D "" "SOURCE" "SOURCES;WITH" ${subcall})
    if(call STREQUAL "DATABASE")
      set(sources)
      foreach(source ${D_SOURCES})
        if(source IN_LIST generated)
          set(source ${CMAKE_CURRENT_BINARY_DIR}/generated/${source})
        endif()
        list(APPEND sources ${source})
      endforeach()
      tarnex_database(${name} ${sources})
      foreach(data ${D_WITH})
        string(MAKE_C_IDENTIFIER ${name} database)
        string(MAKE_C_IDENTIFIER ${data} file)
        add_dependencies(database_${database} database_${file})
      endforeach()
    elseif(call STREQUAL "DATA_FILE")
      tarnex_data_file(${name} ${D_SOURCE})
    endif()
  endforeach()

  if(F_IDL)
    # A type library of the tests.
    tarnex_idl(${target} ${F_IDL} IMPORTS ${F_IMPORTS})
    if(EXISTS ${dir}/include)
      target_include_directories(${target} PUBLIC ${dir}/include)
    endif()
    return()
  endif()
  if(NOT F_SOURCES AND kind STREQUAL "testing")
    # Headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${dir}/include)
    target_link_libraries(${target} INTERFACE ${F_PUBLIC})
    tarnex_wire(${target} INTERFACE ${wiring})
    return()
  endif()
  if(kind STREQUAL "program" AND F_CORE)
    # The program's parts but its main, in a library its tests drive.
    list(REMOVE_ITEM F_SOURCES ${dir}/${F_MAIN})
    add_library(${F_CORE} STATIC ${F_SOURCES})
    tarnex_source_folders(folders ${dir})
    target_include_directories(${F_CORE} PUBLIC ${folders})
    target_link_libraries(${F_CORE} PUBLIC ${F_PUBLIC} PRIVATE ${F_PRIVATE})
    if(F_AUTOMOC)
      set_target_properties(${F_CORE} PROPERTIES AUTOMOC ON)
    endif()
    set(F_SOURCES ${F_MAIN})
    set(F_PUBLIC ${F_CORE})
    set(F_PRIVATE ${F_PROGRAM_LIBS} ${F_PRIVATE})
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
  tarnex_source_folders(folders ${dir})
  if(folders)
    target_include_directories(${target} PRIVATE ${folders})
  endif()
  target_link_libraries(${target} PUBLIC ${F_PUBLIC} PRIVATE ${F_PRIVATE})
  if(F_AUTOMOC)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  if(F_SOURCE_OPTIONS)
    set(files ${F_SOURCE_OPTIONS})
    list(FILTER files EXCLUDE REGEX "^-")
    list(FILTER F_SOURCE_OPTIONS INCLUDE REGEX "^-")
    set_source_files_properties(${files} PROPERTIES COMPILE_OPTIONS "${F_SOURCE_OPTIONS}")
  endif()
  foreach(module ${F_LOADS})
    add_dependencies(${target} ${module})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  if(kind STREQUAL "testing")
    tarnex_wire(${target} PRIVATE ${wiring})
  endif()
  # What the folder's own programs link besides their sources.
  set(self ${target})
  if(kind STREQUAL "program")
    set(self ${F_CORE})
  endif()

  if(F_DEMO)
    if(NOT F_DEMO_SOURCES)
      file(GLOB F_DEMO_SOURCES CONFIGURE_DEPENDS ${dir}/demo/*.cpp)
    endif()
    set(options)
    foreach(option WITH_TESTS INSTALLED)
      if(F_DEMO_${option})
        list(APPEND options ${option})
      endif()
    endforeach()
    tarnex_folder_demo(${F_DEMO} SOURCES ${F_DEMO_SOURCES} LIBS ${self} ${F_DEMO_LIBS} ${options} ${wiring})
  endif()
  foreach(subcall ${subcalls})
    string(REPLACE "|" ";" subcall "${subcall}")
    list(POP_FRONT subcall call)
    if(call STREQUAL "DEMO_PROGRAM")
      tarnex_folder_demo(${subcall} ${wiring})
    endif()
  endforeach()

  if(NOT TARNEX_BUILD_TESTS)
    return()
  endif()

  if(F_TESTS)
    if(NOT F_TEST_SOURCES)
      file(GLOB F_TEST_SOURCES CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    endif()
    tarnex_expand_sources(F_TEST_SOURCES ${F_TEST_SOURCES})
    tarnex_test(${F_TESTS} SOURCES ${F_TEST_SOURCES} LIBS ${self} ${F_TEST_LIBS} platform_test COST ${F_COST}
      SLOW ${F_SLOW})
    tarnex_sees_folder(${F_TESTS})
    tarnex_wire(${F_TESTS} PRIVATE ${wiring})
    if(F_TEST_RESOURCES)
      qt_add_resources(${F_TESTS} ${F_TEST_RESOURCES})
    endif()
  endif()
  set(tests ${F_TESTS})
  set(peers)
  foreach(subcall ${subcalls})
    string(REPLACE "|" ";" subcall "${subcall}")
    list(POP_FRONT subcall call name)
    cmake_parse_arguments(S "" "TIMEOUT;COST;SLOW;SERIAL" "SOURCES;LIBS;RUNTIME;DATABASES;DEFINITIONS" ${subcall})
    tarnex_expand_sources(S_SOURCES ${S_SOURCES})
    set(own RUNTIME ${S_RUNTIME} DATABASES ${S_DATABASES} DEFINITIONS ${S_DEFINITIONS})
    if(call STREQUAL "TEST_PROGRAM")
      set(timeout)
      if(S_TIMEOUT)
        set(timeout TIMEOUT ${S_TIMEOUT})
      endif()
      tarnex_test(${name} SOURCES ${S_SOURCES} LIBS ${self} ${S_LIBS} platform_test ${timeout} COST ${S_COST}
        SLOW ${S_SLOW} SERIAL ${S_SERIAL})
      tarnex_sees_folder(${name})
      tarnex_wire(${name} PRIVATE ${wiring})
      tarnex_wire(${name} PRIVATE ${own})
      list(APPEND tests ${name})
    elseif(call STREQUAL "PEER")
      add_executable(${name} ${S_SOURCES})
      target_link_libraries(${name} PRIVATE ${S_LIBS})
      tarnex_sees_folder(${name})
      tarnex_wire(${name} PRIVATE ${own})
      list(APPEND peers ${name})
    elseif(call STREQUAL "TEST_MODULE")
      add_library(${name} MODULE ${S_SOURCES})
      target_link_libraries(${name} PRIVATE ${S_LIBS})
      tarnex_wire(${name} PRIVATE ${own})
      list(APPEND peers ${name})
    endif()
  endforeach()
  foreach(test ${tests})
    foreach(peer ${peers})
      add_dependencies(${test} ${peer})
    endforeach()
  endforeach()

  if(NOT F_BENCH_MAIN)
    set(F_BENCH_MAIN benchmark::benchmark_main)
  endif()
  if(F_BENCH)
    if(NOT F_BENCH_SOURCES)
      set(F_BENCH_SOURCES bench)
    endif()
    tarnex_expand_sources(F_BENCH_SOURCES ${F_BENCH_SOURCES})
    tarnex_folder_bench(${F_BENCH} ${F_BENCH_SOURCES} LIBS ${self} ${F_BENCH_LIBS} platform_test ${F_BENCH_MAIN})
    tarnex_wire(${F_BENCH} PRIVATE ${wiring})
  endif()
  if(F_BENCH_EACH)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    foreach(source ${sources})
      get_filename_component(name ${source} NAME_WE)
      tarnex_folder_bench(bench_${name} ${source} LIBS ${self} ${F_BENCH_LIBS} platform_test ${F_BENCH_MAIN})
      tarnex_wire(bench_${name} PRIVATE ${wiring})
    endforeach()
  endif()

  foreach(fuzz ${F_FUZZ})
    tarnex_fuzz(${fuzz} SOURCES ${dir}/fuzz/${fuzz}.cpp LIBS ${self} ${F_FUZZ_LIBS} platform_test CORPUS
    ${dir}/fuzz/${fuzz})
    tarnex_sees_folder(${fuzz})
    tarnex_wire(${fuzz} PRIVATE ${wiring})
  endforeach()
endfunction()

# tarnex_split_subcalls(MAIN SUBCALLS args...): the arguments before the first sub-call in MAIN, and
# each sub-call (its keyword first, its words joined by "|") in SUBCALLS.
function(tarnex_split_subcalls main_out subcalls_out)
  set(main)
  set(subcalls)
  set(current)
  foreach(arg ${ARGN})
    if(arg IN_LIST TARNEX_SUBCALLS)
      if(current)
        list(APPEND subcalls "${current}")
      endif()
      set(current ${arg})
    elseif(current)
      string(APPEND current "|${arg}")
    else()
      list(APPEND main "${arg}")
    endif()
  endforeach()
  if(current)
    list(APPEND subcalls "${current}")
  endif()
  set(${main_out} "${main}" PARENT_SCOPE)
  set(${subcalls_out} "${subcalls}" PARENT_SCOPE)
endfunction()

# tarnex_expand_sources(OUT items...): the items, a folder of the current source folder standing for its
# *.cpp and *.h.
function(tarnex_expand_sources out)
  set(sources)
  foreach(item ${ARGN})
    cmake_path(ABSOLUTE_PATH item BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    if(IS_DIRECTORY ${path})
      file(GLOB found CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.h)
      list(APPEND sources ${found})
    else()
      list(APPEND sources ${item})
    endif()
  endforeach()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

# tarnex_folder_demo(NAME SOURCES ... LIBS ... [WITH_TESTS] [INSTALLED] [RUNTIME|DATABASES|DEFINITIONS ...]):
# a demo program of the folder.
function(tarnex_folder_demo name)
  cmake_parse_arguments(D "WITH_TESTS;INSTALLED" "" "SOURCES;LIBS;RUNTIME;DATABASES;DEFINITIONS" ${ARGN})
  if(D_WITH_TESTS AND NOT TARNEX_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${D_SOURCES})
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  tarnex_sees_folder(${name})
  tarnex_wire(${name} PRIVATE RUNTIME ${D_RUNTIME} DATABASES ${D_DATABASES} DEFINITIONS ${D_DEFINITIONS})
  if(D_INSTALLED)
    install(TARGETS ${name})
  endif()
endfunction()

# tarnex_wire(TARGET PRIVATE|INTERFACE RUNTIME ... DATABASES ... DEFINITIONS ...): what TARGET finds at
# run time. The targets are looked up once every folder has been read (tarnex_wire_all); a build
# without tests leaves out those it lacks.
function(tarnex_wire target scope)
  cmake_parse_arguments(W "" "" "RUNTIME;DATABASES;DEFINITIONS" ${ARGN})
  set(items ${W_RUNTIME})
  if(W_DATABASES)
    list(APPEND W_DEFINITIONS TARNEX_DATABASES="${CMAKE_BINARY_DIR}/share/tarnex")
    foreach(database ${W_DATABASES})
      string(MAKE_C_IDENTIFIER ${database} name)
      list(APPEND items database_${name})
    endforeach()
  endif()
  if(W_DEFINITIONS)
    target_compile_definitions(${target} ${scope} ${W_DEFINITIONS})
  endif()
  if(items)
    set_property(GLOBAL APPEND PROPERTY TARNEX_WIRED ${target})
    set_property(GLOBAL APPEND PROPERTY TARNEX_WIRED_${target} ${scope} ${items})
  endif()
endfunction()

function(tarnex_wire_all)
  get_property(targets GLOBAL PROPERTY TARNEX_WIRED)
  list(REMOVE_DUPLICATES targets)
  foreach(target ${targets})
    get_property(items GLOBAL PROPERTY TARNEX_WIRED_${target})
    list(POP_FRONT items scope)
    foreach(item ${items})
      if(item STREQUAL "PRIVATE" OR item STREQUAL "INTERFACE")
        set(scope ${item})
        continue()
      endif()
      string(REPLACE "=" ";" pair ${item})
      list(POP_BACK pair dependency)
      if(dependency STREQUAL target)
        continue()
      endif()
      if(NOT TARGET ${dependency})
        if(TARNEX_BUILD_TESTS)
          message(FATAL_ERROR "${target} needs ${dependency}, which is no target")
        endif()
        continue()
      endif()
      add_dependencies(${target} ${dependency})
      if(pair)
        target_compile_definitions(${target} ${scope} ${pair}="$<TARGET_FILE:${dependency}>")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL tarnex_wire_all)

# tarnex_folder_bench(NAME SOURCES... LIBS ...): a benchmark program of the folder.
function(tarnex_folder_bench name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  tarnex_sees_folder(${name})
endfunction()

# A program of the folder's tests, benchmarks or fuzz targets sees its private headers.
function(tarnex_sees_folder target)
  tarnex_source_folders(folders ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    list(APPEND folders ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  target_include_directories(${target} PRIVATE ${folders})
endfunction()

# tarnex_source_folders(OUT DIR): DIR's src/ and its part folders (src/<part>/, one level), whose
# headers its sources include by name.
function(tarnex_source_folders out dir)
  set(folders)
  if(EXISTS ${dir}/src)
    list(APPEND folders ${dir}/src)
    file(GLOB parts LIST_DIRECTORIES true ${dir}/src/*)
    foreach(part ${parts})
      if(IS_DIRECTORY ${part})
        list(APPEND folders ${part})
      endif()
    endforeach()
  endif()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# tarnex_test(NAME SOURCES... LIBS ... [TIMEOUT SECONDS] [COST FILTER] [SLOW FILTER] [SERIAL FILTER]): a
# GoogleTest program registered with CTest, with the test main of platform/testing; TIMEOUT for cases that
# run a whole program for minutes; the cases of the gtest filter COST have a high cost, so that a parallel
# run starts them first; those of SLOW run a whole program or calibration (label "slow", a high cost, and
# at least TARNEX_SLOW_TIMEOUT seconds before CTest ends them as hung); those of SERIAL race a thread
# against the window and run with no other test (label "serial", or "serial-slow" when SLOW covers them:
# the test command runs them when its other steps are over).
function(tarnex_test name)
  cmake_parse_arguments(T "" "TIMEOUT;COST;SLOW;SERIAL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock platform_test_main Threads::Threads)
  # One value only: the discovery hands each element of a list value on as a property of its own. Leak
  # detection is AddressSanitizer's default.
  set(testEnvironment ENVIRONMENT "TARNEX_TEST_BIN=$<TARGET_FILE_DIR:${name}>")
  set(properties ${testEnvironment})
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  set(slowTimeout ${TARNEX_SLOW_TIMEOUT})
  if(T_TIMEOUT AND T_TIMEOUT GREATER slowTimeout)
    set(slowTimeout ${T_TIMEOUT})
  endif()
  set(slow ${testEnvironment} TIMEOUT ${slowTimeout})
  # Each case is discovered once: the serial ones, then the slow ones, then the costly ones, then the rest.
  set(taken)
  if(T_SERIAL)
    tarnex_filter_covers(covered "${T_SLOW}" "${T_SERIAL}")
    if(covered)
      tarnex_discover(${name} "${T_SERIAL}" ${slow} RUN_SERIAL TRUE LABELS serial-slow)
    else()
      tarnex_discover(${name} "${T_SERIAL}" ${properties} RUN_SERIAL TRUE LABELS serial)
    endif()
    list(APPEND taken ${T_SERIAL})
  endif()
  if(T_SLOW)
    list(JOIN taken ":" others)
    tarnex_discover(${name} "${T_SLOW}-${others}" ${slow} COST 1000 LABELS slow)
    list(APPEND taken ${T_SLOW})
  endif()
  if(T_COST)
    list(JOIN taken ":" others)
    tarnex_discover(${name} "${T_COST}-${others}" ${properties} COST 1000)
    list(APPEND taken ${T_COST})
  endif()
  list(JOIN taken ":" taken)
  tarnex_discover(${name} "-${taken}" ${properties})
endfunction()

# tarnex_filter_covers(OUT FILTER NAMES): whether every pattern of the gtest filter NAMES, read as a name,
# is matched by a pattern of the gtest filter FILTER.
function(tarnex_filter_covers out filter names)
  string(REPLACE ":" ";" patterns "${filter}")
  string(REPLACE ":" ";" names "${names}")
  set(covered TRUE)
  foreach(name ${names})
    set(matched FALSE)
    foreach(pattern ${patterns})
      string(REPLACE "." "\\." regex "${pattern}")
      string(REPLACE "*" ".*" regex "${regex}")
      string(REPLACE "?" "." regex "${regex}")
      if(name MATCHES "^${regex}$")
        set(matched TRUE)
      endif()
    endforeach()
    if(NOT matched)
      set(covered FALSE)
    endif()
  endforeach()
  set(${out} ${covered} PARENT_SCOPE)
endfunction()

# tarnex_discover(NAME FILTER PROPERTY VALUE ...): the cases of a test program that a gtest filter selects, with
# their CTest properties.
function(tarnex_discover name filter)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER ${filter} PROPERTIES ${ARGN})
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
  file(GLOB modules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/idlgen/src/*.py)
  add_custom_command(
    OUTPUT ${out}/${base}.h ${out}/${base}_dispatch.cpp
    COMMAND ${Python3_EXECUTABLE} ${gen} ${CMAKE_CURRENT_SOURCE_DIR}/${idl} ${out}
    DEPENDS ${modules} ${CMAKE_CURRENT_SOURCE_DIR}/${idl}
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

# tarnex_generated(NAME SCRIPT ARGS...): generated/NAME in the current build folder, made by the Python
# script from ARGS (the files among them are its inputs).
function(tarnex_generated name script)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${name})
  cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  set(args)
  set(inputs ${script})
  foreach(arg ${ARGN})
    cmake_path(ABSOLUTE_PATH arg BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    if(EXISTS ${path})
      list(APPEND args ${path})
      list(APPEND inputs ${path})
    else()
      list(APPEND args ${arg})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${script} ${args} ${out}
    DEPENDS ${inputs}
    COMMENT "Making ${name}")
endfunction()

# tarnex_data_file(NAME SOURCE): ${CMAKE_BINARY_DIR}/share/tarnex/NAME, a copy of SOURCE, installed with the
# program's data.
function(tarnex_data_file name source)
  set(out ${CMAKE_BINARY_DIR}/share/tarnex/${name})
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    DEPENDS ${source})
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(database_${target} ALL DEPENDS ${out})
  install(FILES ${out} DESTINATION share/tarnex)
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
