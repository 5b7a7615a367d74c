# What keeps a full build cheap: ccache that hits across clones, a faster
# linker when one is installed, and test programs compiled for building rather
# than for speed (see velmoran_test in Helpers.cmake).
# `bash scripts/build_report.sh build` shows where a build's time goes.

# ccache, set up by the project itself rather than by the user's ccache.conf:
# paths under the source folder are hashed relative to it, and the build
# folder's own path is left out of the hash, so a second clone of the same
# commit reuses the objects of the first. (Debug information then names the
# build folder of the clone that compiled the object first.) Precompiled
# headers are cached only with the sloppiness below, since ccache cannot see
# into them. The launcher is a shell script: a `cmake -E env` in front of
# every compile costs more than some compiles.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(VELMORAN_CCACHE_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher)
  file(CONFIGURE OUTPUT ${VELMORAN_CCACHE_LAUNCHER}.in @ONLY CONTENT [[#!/bin/sh
CCACHE_BASEDIR='@PROJECT_SOURCE_DIR@'
CCACHE_NOHASHDIR=1
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS
exec '@CCACHE_PROGRAM@' "$@"
]])
  file(COPY_FILE ${VELMORAN_CCACHE_LAUNCHER}.in ${VELMORAN_CCACHE_LAUNCHER} ONLY_IF_DIFFERENT)
  file(CHMOD ${VELMORAN_CCACHE_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMORAN_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMORAN_CCACHE_LAUNCHER})
  # Clang stamps its precompiled headers with the time, which ccache would hash.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

# The linker: mold, else lld, else the compiler's default. Links of test
# programs with full debug information are a good part of a build with the
# default linker.
set(VELMORAN_LINKER "auto" CACHE STRING "Linker: auto (mold, lld or the default), mold, lld or default")
set_property(CACHE VELMORAN_LINKER PROPERTY STRINGS auto mold lld default)
include(CheckLinkerFlag)
set(velmoran_linker_choice "")
if(VELMORAN_LINKER STREQUAL "auto")
  foreach(candidate mold lld)
    check_linker_flag(CXX -fuse-ld=${candidate} VELMORAN_HAVE_LINKER_${candidate})
    if(VELMORAN_HAVE_LINKER_${candidate})
      set(velmoran_linker_choice ${candidate})
      break()
    endif()
  endforeach()
elseif(NOT VELMORAN_LINKER STREQUAL "default")
  set(velmoran_linker_choice ${VELMORAN_LINKER})
endif()
if(velmoran_linker_choice)
  message(STATUS "Linking with ${velmoran_linker_choice}")
  add_link_options(-fuse-ld=${velmoran_linker_choice})
endif()

# Test programs: their own sources at -O1 with line tables only (the code they
# test keeps the build type's options), one precompiled header of GoogleTest,
# the standard library and the test helpers shared by every test program, and
# unity batches of test sources. Each can be turned off to check that a test
# builds without it.
option(VELMORAN_TEST_PCH "Share one precompiled header between the test programs" ON)
option(VELMORAN_TEST_UNITY "Compile the test programs' sources in unity batches" ON)
set(VELMORAN_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per unity batch")
# GCC 12 at -O1 sees out-of-bounds copies in the standard library's string
# code where there are none; tests run under AddressSanitizer find real ones.
set(VELMORAN_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>" "$<$<CONFIG:Release,MinSizeRel>:-O1>"
  "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-restrict>")
# SDL's flags define _REENTRANT for the programs that link it. The system
# headers test it, and a precompiled header is only taken where such macros
# are as they were when it was made: every test program defines it.
set(VELMORAN_TEST_COMPILE_DEFINITIONS _REENTRANT)
