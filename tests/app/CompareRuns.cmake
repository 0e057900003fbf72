# Runs the autopilot twice with the same seed, each in a fresh data folder,
# and fails unless both runs finish their play and end with the same physics
# state hash.
#   cmake -DPROGRAM=drivetown -DWORK=dir -DSEED=n -DSECONDS=s -P CompareRuns.cmake
foreach(run 1 2)
  file(REMOVE_RECURSE ${WORK}/run${run})
  execute_process(
    COMMAND ${PROGRAM} --headless --scene 1 --autopilot --seed ${SEED} --seconds ${SECONDS}
      --data-dir ${WORK}/run${run}
    OUTPUT_VARIABLE out RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "run ${run} exited with ${code}:\n${out}")
  endif()
  if(NOT out MATCHES "physics state hash: ([0-9a-f]+)")
    message(FATAL_ERROR "run ${run} printed no state hash:\n${out}")
  endif()
  set(hash${run} ${CMAKE_MATCH_1})
  if(NOT out MATCHES "scenario: passed")
    message(FATAL_ERROR "run ${run} did not finish its play:\n${out}")
  endif()
endforeach()
if(NOT hash1 STREQUAL hash2)
  message(FATAL_ERROR "the same seed gave two states: ${hash1} and ${hash2}")
endif()
message(STATUS "both runs ended in state ${hash1}")
