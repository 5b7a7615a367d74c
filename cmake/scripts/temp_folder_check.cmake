# The tests' temporary folder: made empty before the tests (MODE=prepare) and
# required to be empty after them (MODE=check): every test removes what it
# created there.
#   cmake -DFOLDER=<folder> -DMODE=prepare|check -P temp_folder_check.cmake
cmake_minimum_required(VERSION 3.25)
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(MODE STREQUAL "check")
  file(GLOB left RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
  if(left)
    message(FATAL_ERROR "The tests left these in their temporary folder ${FOLDER}: ${left}")
  endif()
  message(STATUS "The tests left nothing in ${FOLDER}")
else()
  message(FATAL_ERROR "MODE must be prepare or check")
endif()
