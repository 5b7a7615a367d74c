# Fails when a library includes a header of a library above it.
#
#   cmake -DROOT=<source folder> -DLAYERS="name;folder;name;folder;..." -P check_layers.cmake
#
# LAYERS lists the layers lowest first, each as its name and its folder
# (relative to ROOT). A layer's headers are the files under <folder>/include;
# its code is every .h and .cpp under its folder, except the folders of other
# layers nested inside it. A file may include the headers of its own layer and
# of the layers before it, never of one after it.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "check_layers: ROOT and LAYERS are required")
endif()

list(LENGTH LAYERS n)
math(EXPR count "${n} / 2")
math(EXPR last "${count} - 1")

set(folders "")
foreach(i RANGE ${last})
  math(EXPR fi "2 * ${i} + 1")
  list(GET LAYERS ${fi} folder)
  list(APPEND folders "${ROOT}/${folder}")
endforeach()

# The headers each layer owns, as include names ("kestro/pi_dma.h").
foreach(i RANGE ${last})
  list(GET folders ${i} folder)
  file(GLOB_RECURSE headers RELATIVE "${folder}/include" "${folder}/include/*.h")
  set(headers_${i} "${headers}")
endforeach()

set(failures "")
foreach(i RANGE ${last})
  math(EXPR ni "2 * ${i}")
  list(GET LAYERS ${ni} name)
  list(GET folders ${i} folder)
  file(GLOB_RECURSE files "${folder}/*.h" "${folder}/*.cpp")
  foreach(file IN LISTS files)
    # Skip files of another layer nested inside this one.
    set(nested FALSE)
    foreach(other IN LISTS folders)
      if(NOT other STREQUAL folder)
        string(FIND "${file}" "${other}/" at)
        string(FIND "${other}" "${folder}/" inside)
        if(at EQUAL 0 AND inside EQUAL 0)
          set(nested TRUE)
        endif()
      endif()
    endforeach()
    if(nested)
      continue()
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      math(EXPR first_above "${i} + 1")
      if(first_above GREATER last)
        continue()
      endif()
      foreach(j RANGE ${first_above} ${last})
        if(header IN_LIST headers_${j})
          math(EXPR nj "2 * ${j}")
          list(GET LAYERS ${nj} upper)
          file(RELATIVE_PATH shown "${ROOT}" "${file}")
          list(APPEND failures "${shown} (${name}) includes \"${header}\" of ${upper}, a layer above it")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Libraries depend one way only; move the code up or the header down:\n  ${text}")
endif()
