# Fails when a source includes a header from a higher floor than its own.
#   cmake -DROOT=<source folder> -DAREAS=<area;area;...> -P CheckIncludeFloors.cmake
# AREAS is the build's area list, from the ground floor up. A folder's floor is that of the longest
# area its path starts with (core/uiqa sits above core). A test folder stands on the floor of the area it
# mirrors (tests/app/model on app/model) and may also include the test doubles in tests/support and the
# test helpers of its own floor and below; other test folders, tests/support and the benchmarks stand
# on top. An include whose first folder is not one of ours (a Qt header, a generated .moc) is not
# checked; one of ours that lies in no area is a fault. Within app/screens, a folder includes only
# app/screens/common and itself, except root, which may include every folder there.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT OR NOT DEFINED AREAS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DAREAS=<list> -P CheckIncludeFloors.cmake")
endif()

set(top_folders support platform core vault app tools tests bench)
list(LENGTH AREAS area_count)

# The index in AREAS of the longest area `path` lies in, or -1.
function(floor_of path out)
  set(best -1)
  set(best_length 0)
  set(index 0)
  foreach(area IN LISTS AREAS)
    string(LENGTH "${area}" length)
    if((path STREQUAL area OR path MATCHES "^${area}/") AND length GREATER best_length)
      set(best ${index})
      set(best_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/support/*.h" "${ROOT}/support/*.cpp" "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
  "${ROOT}/core/*.h" "${ROOT}/core/*.cpp" "${ROOT}/vault/*.h" "${ROOT}/vault/*.cpp"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp" "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
  "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp" "${ROOT}/bench/*.h" "${ROOT}/bench/*.cpp")
list(FILTER sources EXCLUDE REGEX "/node_modules/")

set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  # Where the file stands, and whether it is a test that mirrors an area.
  set(test_of_area FALSE)
  if(source MATCHES "^tests/support/")
    set(floor ${area_count})
  elseif(source MATCHES "^tests/(.*)$")
    floor_of("${CMAKE_MATCH_1}" floor)
    if(floor GREATER_EQUAL 0)
      set(test_of_area TRUE)
    else()
      set(floor ${area_count})
    endif()
  elseif(source MATCHES "^bench/")
    set(floor ${area_count})
  else()
    floor_of("${source}" floor)
    if(floor LESS 0)
      list(APPEND faults "${source}: lies in no area of the build")
      continue()
    endif()
  endif()

  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/.*$" "" first "${header}")
    if(NOT header MATCHES "/" OR NOT first IN_LIST top_folders)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(header MATCHES "^tests/(.*)$")
      set(tested "${CMAKE_MATCH_1}")
      if(NOT test_of_area OR tested MATCHES "^support/")
        continue()
      endif()
      floor_of("${tested}" header_floor)
      if(header_floor LESS 0)
        list(APPEND faults "${source}: includes ${header}, a test helper of no area")
      elseif(header_floor GREATER floor)
        list(GET AREAS ${header_floor} above)
        list(APPEND faults "${source}: includes ${header}, from tests of ${above}, a higher floor")
      endif()
      continue()
    endif()
    floor_of("${header}" header_floor)
    if(header_floor LESS 0)
      list(APPEND faults "${source}: includes ${header}, which lies in no area of the build")
    elseif(header_floor GREATER floor)
      list(GET AREAS ${header_floor} above)
      list(APPEND faults "${source}: includes ${header}, from ${above}, a higher floor")
    endif()
    # The screens' own rooms: a destination takes only the shared pieces and itself; root puts them together.
    if(source MATCHES "^app/screens/([^/]+)/")
      set(room "${CMAKE_MATCH_1}")
      if(header MATCHES "^app/screens/([^/]+)/")
        set(header_room "${CMAKE_MATCH_1}")
        if(NOT room STREQUAL "root" AND NOT header_room STREQUAL "common" AND NOT header_room STREQUAL room)
          list(APPEND faults
            "${source}: includes ${header}, from the ${header_room} screens; a screen folder takes only app/screens/common and its own")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) against the floor order:\n  ${text}")
endif()
list(LENGTH sources files)
message(STATUS "${checked} includes in ${files} files follow the floor order")
