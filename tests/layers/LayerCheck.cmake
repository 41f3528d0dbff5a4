# Checks the include lines of runtime/ (or of host/) against its layers.
#
#   cmake -DROOT=<tree root> [-DPART=runtime|host] -P tests/layers/LayerCheck.cmake
#
# The sub-folders of runtime/ stack in the order of runtime_LAYERS, lowest
# first: a file may include its own sub-folder and any sub-folder below it,
# never one above (a sub-folder's own sub-folders, such as display/pages,
# belong to it). Where a lower file must reach a higher one, the higher one
# registers a hook or a row (engine/Hook.h, BlockTypeRegistrar).
#
# The sub-folders of host/ stack the same way, in the order of host_LAYERS:
# links (the window messages, the serial and instance links, the remote-I/O
# control) < project (the program-wide state, texts and small services, the
# project file, the built-in resources, the trends whose settings a project
# stores) < scripts (the test-script player and recorder, the test hooks,
# the program's run and clock) < shell (the windows, dialogs, start-up and
# step). Where the project file, the trends, the player or the program's run
# must reach the shell, the shell registers a hook. Every host file must lie
# in one of the four.
#
# runtime/ includes nothing of blocks/, controllers/ or host/: it reaches them
# only through the rows and hooks they register. (blocks/ and controllers/
# are on the device's include path, so a bare name may be one of theirs.)
#
# Besides, no include circle may join more than two units (a unit is a
# header with its source: runtime/engine/BlockTypes.h and .cpp are one).
#
# Prints the arrows between sub-folders it found; exits with an error naming
# every include against the order, every sub-folder outside the order and
# every circle.
cmake_minimum_required(VERSION 3.25)

set(runtime_LAYERS engine system protocols can io display device)
set(runtime_ORDERED TRUE)
set(host_LAYERS links project scripts shell)
set(host_ORDERED TRUE)

if(NOT DEFINED PART)
  set(PART runtime)
endif()
if(NOT DEFINED ${PART}_LAYERS)
  message(FATAL_ERROR "LayerCheck: no layer order for ${PART}/")
endif()
set(RUNTIME_LAYERS ${${PART}_LAYERS})
set(ordered ${${PART}_ORDERED})
if(ordered)
  list(JOIN RUNTIME_LAYERS " < " order_text)
else()
  list(JOIN RUNTIME_LAYERS ", " order_text)
endif()

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "LayerCheck: pass -DROOT=<tree root>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(runtime "${ROOT}/${PART}")
if(NOT IS_DIRECTORY "${runtime}")
  message(FATAL_ERROR "LayerCheck: ${runtime} is no folder")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${runtime}/*.h" "${runtime}/*.cpp")
list(SORT files)

set(problems "")
set(units "")
set(arrows "")

# The file of the checked part an include line names, or "" for anything else (system and
# generated headers, other folders).
function(resolve_include from name out)
  get_filename_component(dir "${from}" DIRECTORY)
  foreach(candidate "${name}" "${PART}/${name}" "${dir}/${name}")
    if(candidate MATCHES "^${PART}/" AND EXISTS "${ROOT}/${candidate}")
      set(${out} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The file of a folder the checked part may not include (${PART}_OUTSIDE) an
# include line names, or "".
set(runtime_OUTSIDE blocks controllers host)
function(outside_include name out)
  foreach(folder IN LISTS ${PART}_OUTSIDE)
    foreach(candidate "${name}" "${folder}/${name}")
      if(candidate MATCHES "^${folder}/" AND EXISTS "${ROOT}/${candidate}")
        set(${out} "${candidate}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(layer_of path out)
  string(REGEX REPLACE "^${PART}/([^/]+)/.*" "\\1" layer "${path}")
  if(layer STREQUAL path)
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

function(unit_of path out)
  string(REGEX REPLACE "\\.(h|cpp)$" "" unit "${path}")
  set(${out} "${unit}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS files)
  layer_of("${file}" from_layer)
  list(FIND RUNTIME_LAYERS "${from_layer}" from_rank)
  if(from_rank LESS 0)
    list(APPEND problems "${file}: ${PART}/${from_layer} is not among the sub-folders (${order_text})")
    continue()
  endif()
  unit_of("${file}" from_unit)
  string(MAKE_C_IDENTIFIER "${from_unit}" from_id)
  list(APPEND units "${from_unit}")
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    resolve_include("${file}" "${name}" target)
    if(target STREQUAL "")
      outside_include("${name}" outside)
      if(NOT outside STREQUAL "")
        string(REGEX REPLACE "/.*" "" folder "${outside}")
        list(APPEND problems "${file} includes ${outside}: ${PART} may not include ${folder}, which it reaches only through rows and hooks")
      endif()
      continue()
    endif()
    layer_of("${target}" to_layer)
    list(FIND RUNTIME_LAYERS "${to_layer}" to_rank)
    if(NOT from_layer STREQUAL to_layer)
      list(APPEND arrows "${from_layer} -> ${to_layer}")
      if(ordered AND (to_rank LESS 0 OR to_rank GREATER from_rank))
        list(APPEND problems "${file} includes ${target}: ${from_layer} may not include ${to_layer}, which stands above it in the layer order (${order_text})")
      endif()
    endif()
    unit_of("${target}" to_unit)
    if(NOT to_unit STREQUAL from_unit)
      list(APPEND edges_${from_id} "${to_unit}")
    endif()
  endforeach()
endforeach()

# The arrows between sub-folders, with the number of include lines each.
set(shown "")
list(REMOVE_DUPLICATES units)
set(arrow_kinds ${arrows})
list(REMOVE_DUPLICATES arrow_kinds)
list(SORT arrow_kinds)
if(ordered)
  message(STATUS "Layer order of ${PART}/, lowest first: ${order_text}")
else()
  message(STATUS "Sub-folders of ${PART}/, in no order: ${order_text}")
endif()
foreach(kind IN LISTS arrow_kinds)
  set(count 0)
  foreach(a IN LISTS arrows)
    if(a STREQUAL kind)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  message(STATUS "  ${kind}  (${count} include lines)")
endforeach()

# Include circles: the units each unit reaches; two units reaching each other
# lie on one circle. A circle of more than two units is a fault.
foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" id)
  if(DEFINED edges_${id})
    list(REMOVE_DUPLICATES edges_${id})
  endif()
endforeach()
foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" id)
  set(reached "")
  set(queue ${edges_${id}})
  while(queue)
    list(POP_FRONT queue next)
    list(FIND reached "${next}" seen)
    if(seen GREATER_EQUAL 0)
      continue()
    endif()
    list(APPEND reached "${next}")
    string(MAKE_C_IDENTIFIER "${next}" next_id)
    list(APPEND queue ${edges_${next_id}})
  endwhile()
  set(reach_${id} ${reached})
endforeach()
set(circles_seen "")
foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" id)
  list(FIND reach_${id} "${unit}" on_circle)
  if(on_circle LESS 0)
    continue()
  endif()
  set(circle "${unit}")
  foreach(other IN LISTS reach_${id})
    string(MAKE_C_IDENTIFIER "${other}" other_id)
    list(FIND reach_${other_id} "${unit}" back)
    if(back GREATER_EQUAL 0 AND NOT other STREQUAL unit)
      list(APPEND circle "${other}")
    endif()
  endforeach()
  list(SORT circle)
  list(LENGTH circle size)
  list(JOIN circle ", " circle_text)
  list(FIND circles_seen "${circle_text}" known)
  if(size GREATER 2 AND known LESS 0)
    list(APPEND circles_seen "${circle_text}")
    list(APPEND problems "include circle of ${size} units: ${circle_text}")
  endif()
endforeach()

if(problems)
  list(LENGTH problems count)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Layer check failed (${count}):\n  ${text}")
endif()
list(LENGTH units unit_count)
if(ordered)
  message(STATUS "Layer check passed: ${unit_count} units, every include down the order, no include circle over 2 units")
else()
  message(STATUS "Layer check passed: ${unit_count} units, no include circle over 2 units")
endif()
