# Shared build helpers.

# tarnex_test(NAME SOURCES... LIBS ...): a GoogleTest program registered with CTest,
# with the test main of platform/testing.
function(tarnex_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock platform_test_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARNEX_TEST_BIN=$<TARGET_FILE_DIR:${name}>;ASAN_OPTIONS=detect_leaks=1")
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

# tarnex_component(TARGET): a component library, installed and registered by the run command.
function(tarnex_component target)
  tarnex_install(${target})
  set_property(GLOBAL APPEND PROPERTY TARNEX_COMPONENTS ${target})
endfunction()

# tarnex_idl(TARGET IDL [IMPORTS target...]): generates the C++ declarations, implementation bases and
# dispatch tables of a type library and builds them into a library target.
function(tarnex_idl target idl)
  cmake_parse_arguments(I "" "" "IMPORTS" ${ARGN})
  get_filename_component(base ${idl} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/interfaces)
  set(gen ${CMAKE_SOURCE_DIR}/tools/idlgen.py)
  add_custom_command(
    OUTPUT ${out}/${base}.h ${out}/${base}_dispatch.cpp
    COMMAND ${Python3_EXECUTABLE} ${gen} ${CMAKE_CURRENT_SOURCE_DIR}/${idl} ${out}
    DEPENDS ${gen} ${CMAKE_CURRENT_SOURCE_DIR}/${idl}
    COMMENT "Generating interfaces of ${base}")
  add_library(${target} ${out}/${base}_dispatch.cpp ${out}/${base}.h)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC platform_com ${I_IMPORTS})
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
