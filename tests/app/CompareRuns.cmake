# Runs the game twice with the same seed, each in a fresh data folder, and
# fails unless both runs end with the same physics state hash. By default it
# plays the autopilot, which must finish its play; with SCENARIO it plays that
# file for SECONDS, finished or not, and both runs must also end at the same
# step with the same counters.
#   cmake -DPROGRAM=drivetown -DWORK=dir -DSEED=n -DSECONDS=s [-DSCENARIO=file] -P CompareRuns.cmake
if(SCENARIO)
  set(play --scenario ${SCENARIO})
else()
  set(play --autopilot)
endif()
foreach(run 1 2)
  file(REMOVE_RECURSE ${WORK}/run${run})
  execute_process(
    COMMAND ${PROGRAM} --headless --scene 1 ${play} --seed ${SEED} --seconds ${SECONDS}
      --data-dir ${WORK}/run${run}
    OUTPUT_VARIABLE out RESULT_VARIABLE code)
  if(NOT SCENARIO AND NOT code EQUAL 0)
    message(FATAL_ERROR "run ${run} exited with ${code}:\n${out}")
  endif()
  if(NOT out MATCHES "physics state hash: ([0-9a-f]+)")
    message(FATAL_ERROR "run ${run} printed no state hash:\n${out}")
  endif()
  set(hash${run} ${CMAKE_MATCH_1})
  if(SCENARIO)
    if(NOT out MATCHES "\nscenario: ([^\n]*)")
      message(FATAL_ERROR "run ${run} printed no scenario summary:\n${out}")
    endif()
    set(summary${run} "${CMAKE_MATCH_1}")
  elseif(NOT out MATCHES "scenario: passed")
    message(FATAL_ERROR "run ${run} did not finish its play:\n${out}")
  endif()
endforeach()
if(NOT hash1 STREQUAL hash2)
  message(FATAL_ERROR "the same seed gave two states: ${hash1} and ${hash2}")
endif()
if(NOT "${summary1}" STREQUAL "${summary2}")
  message(FATAL_ERROR "the same seed played two ways:\n  ${summary1}\n  ${summary2}")
endif()
message(STATUS "both runs ended in state ${hash1}")
