# Runs the floor check on small planted trees and fails unless each is judged as expected.
#   cmake -DCHECK=<CheckIncludeFloors.cmake> -DWORK=<scratch folder> -P CheckIncludeFloorsCases.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED CHECK OR NOT DEFINED WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<script> -DWORK=<folder> -P CheckIncludeFloorsCases.cmake")
endif()

set(areas "support;app/model;app/screens;app/shell")
set(failures "")

# Plants `source` including `header` (both made), runs the check and compares with `expected`
# (PASS, or FAIL with the source named in the report).
function(expect name source header expected)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/${header}" "#pragma once\n")
  file(WRITE "${root}/${source}" "#include \"${header}\"\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${root}" "-DAREAS=${areas}" -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "PASS" AND NOT result EQUAL 0)
    set(failures "${failures}\n  ${name}: refused, expected to pass:\n${out}" PARENT_SCOPE)
  elseif(expected STREQUAL "FAIL" AND (result EQUAL 0 OR NOT out MATCHES "${source}: includes ${header}"))
    set(failures "${failures}\n  ${name}: passed or named another fault, expected ${source} refused:\n${out}" PARENT_SCOPE)
  endif()
endfunction()

expect(destination_into_destination app/screens/overview/Card.cpp app/screens/agentkeys/Row.h FAIL)
expect(common_into_destination app/screens/common/Piece.cpp app/screens/tray/Panel.h FAIL)
expect(destination_into_common app/screens/settings/Pane.cpp app/screens/common/Piece.h PASS)
expect(destination_into_itself app/screens/tray/Panel.cpp app/screens/tray/Row.h PASS)
expect(root_into_destination app/screens/root/Content.cpp app/screens/overview/Screen.h PASS)
expect(shell_into_destination app/shell/Delegate.cpp app/screens/settings/View.h PASS)
expect(lower_floor_into_higher app/model/Model.cpp app/screens/common/Piece.h FAIL)

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "The floor check judged planted trees wrongly:${failures}")
endif()
message(STATUS "The floor check judged every planted tree as expected")
