# Tells whether running the program left anything beside its executable.
#   cmake -DFOLDER=<executable folder> -DLISTING=<file> -DMODE=record|compare -P program_folder_check.cmake
# "record" writes the names found in FOLDER to LISTING; "compare" fails when a
# name appeared since. The listing stays, so that a comparison can run again
# (`ctest --repeat`) against the same record.
cmake_minimum_required(VERSION 3.25)
file(GLOB entries RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT entries)
if(MODE STREQUAL "record")
  file(WRITE "${LISTING}" "${entries}")
elseif(MODE STREQUAL "compare")
  if(NOT EXISTS "${LISTING}")
    message(FATAL_ERROR "no listing of ${FOLDER} was recorded before the tests")
  endif()
  file(READ "${LISTING}" before)
  set(appeared "")
  foreach(entry IN LISTS entries)
    if(NOT entry IN_LIST before)
      list(APPEND appeared "${entry}")
    endif()
  endforeach()
  if(appeared)
    message(FATAL_ERROR "The tests left files beside the program in ${FOLDER}: ${appeared}")
  endif()
  message(STATUS "Nothing appeared beside the program in ${FOLDER}")
else()
  message(FATAL_ERROR "MODE must be record or compare")
endif()
