# pemtar_subsystem(NAME <name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#                  [TEST_DEPS <targets...>] [FOLDERS <subfolders...>])
#
# Builds the folder of the calling CMakeLists.txt into the library
# pemtar_<name>: static, or shared when PEMTAR_SHARED is on. Sources are the folder's *.cpp files (test/, fuzz/ and
# further subsystem folders excluded), and those of the FOLDERS named: child
# folders whose classes and the parent's call each other both ways, so they
# are one library. When a test/ folder exists, its
# *.cpp files form the GoogleTest binary <name>_tests, registered with CTest;
# each fuzz/<Target>Fuzz.cpp becomes the fuzzer fuzz_<Target> when fuzzing.
# TEST_DEPS are what the tests and fuzzers link beyond the library.
# FUZZ_FIXTURES names a folder of the shared fixtures that the fuzz runner
# hands the folder's fuzzers as a further, read-only corpus.
function(pemtar_subsystem)
  cmake_parse_arguments(SUB "" "NAME;FUZZ_FIXTURES" "DEPS;PRIVATE_DEPS;TEST_DEPS;FOLDERS" ${ARGN})
  set(lib pemtar_${SUB_NAME})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${SUB_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(NOT sources)
    # A subsystem with headers only so far.
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${SUB_DEPS})
    return()
  endif()
  if(PEMTAR_SHARED)
    add_library(${lib} SHARED ${sources})
    # All in one folder: the run path then holds one entry, not one a
    # library, and the loader looks for each system library there once
    # instead of in every library's folder (8,000 failed opens a start).
    set_target_properties(${lib} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  else()
    add_library(${lib} STATIC ${sources})
  endif()
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${SUB_DEPS} PRIVATE ${SUB_PRIVATE_DEPS})
  if(PEMTAR_SHARED)
    # As a static library would: what links this one also links its private
    # dependencies (tests reach them directly), without their headers.
    foreach(dep ${SUB_PRIVATE_DEPS})
      target_link_libraries(${lib} INTERFACE "$<LINK_ONLY:${dep}>")
    endforeach()
  endif()

  if(PEMTAR_TESTS AND NOT PEMTAR_FUZZ AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
    if(tests)
      set(bin ${SUB_NAME}_tests)
      add_executable(${bin} ${tests})
      target_link_libraries(${bin} PRIVATE ${lib} ${SUB_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      # Each test runs in a network namespace holding only loopback: what a
      # started program announces or searches for never leaves the machine.
      set_target_properties(${bin} PROPERTIES
        CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/private-net)
      target_compile_definitions(${bin} PRIVATE
        PEMTAR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/test/data"
        PEMTAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        PEMTAR_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
      # The sanitizer runtime misreads the GL driver's dynamic TLS blocks
      # under this glibc (a garbage range that crashes the exit leak scan);
      # the blocks are heap chunks reached through each thread's dtv anyway.
      gtest_discover_tests(${bin}
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:handle_segv=1:intercept_tls_get_addr=0;UBSAN_OPTIONS=print_stacktrace=1"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()

  if(PEMTAR_FUZZ AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*Fuzz.cpp)
    foreach(src ${fuzzers})
      get_filename_component(stem ${src} NAME_WE)
      string(REGEX REPLACE "Fuzz$" "" target ${stem})
      add_executable(fuzz_${target} ${src})
      target_link_libraries(fuzz_${target} PRIVATE ${lib} ${SUB_TEST_DEPS})
      target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
      set_target_properties(fuzz_${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
      set_property(GLOBAL APPEND PROPERTY PEMTAR_FUZZERS
        "fuzz_${target}|${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target}|${SUB_FUZZ_FIXTURES}")
    endforeach()
  endif()
endfunction()

# The SONAME of library `name` (found in `hints`, the pkg-config library
# folders): the file a loader that opens the library on first use passes to
# dlopen.
function(pemtar_library_soname out name hints)
  find_library(PEMTAR_${name}_FILE NAMES ${name} HINTS ${hints} REQUIRED)
  execute_process(COMMAND readelf -d ${PEMTAR_${name}_FILE} OUTPUT_VARIABLE dynamic)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" _ "${dynamic}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME in ${PEMTAR_${name}_FILE}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The SONAME of library <name> as the string macro <define> of <target>: the
# name a library opened on first use is loaded by.
function(pemtar_soname_definition target define name hints)
  pemtar_library_soname(_soname ${name} "${hints}")
  target_compile_definitions(${target} PRIVATE ${define}="${_soname}")
endfunction()
