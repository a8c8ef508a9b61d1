# Compiler cache, linker and warning/sanitizer flags shared by every target.

find_program(PEMTAR_CCACHE ccache)
if(PEMTAR_CCACHE)
  # The base directory makes cache keys relative to the source root, so a
  # clone in another folder (as CI makes) hits the same cache entries.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros ${PEMTAR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

find_program(PEMTAR_MOLD mold)
find_program(PEMTAR_LLD ld.lld)
if(PEMTAR_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(PEMTAR_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Faults turned into C++ exceptions by the signal handler must unwind through
# the faulting instruction, not only through calls.
add_compile_options(-Wall -Wextra -fno-omit-frame-pointer -fnon-call-exceptions)
if(PEMTAR_WERROR)
  add_compile_options(-Werror)
endif()

if(PEMTAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PEMTAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PEMTAR_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Crash reports name functions from the binary's symbol table through libdw,
# so nothing is exported with -rdynamic: the exported table and its names
# (1.6 MB) were paged in at every start.
