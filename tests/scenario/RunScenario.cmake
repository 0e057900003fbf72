# Plays one scenario file with the game, headless, on a fresh data folder.
# -DPROGRAM=drivetown -DSCENARIO=file -DSTATE=folder [-DARGS=more;options]
# [-DPREPARE=dt_prepare_prefs -DPREPARE_ARGS=kind;name;value...]: values stored
# in the fresh folder first.
file(REMOVE_RECURSE ${STATE})
if(PREPARE)
  file(MAKE_DIRECTORY ${STATE})
  execute_process(COMMAND ${PREPARE} ${STATE} ${PREPARE_ARGS} RESULT_VARIABLE prepared ERROR_VARIABLE why)
  if(NOT prepared EQUAL 0)
    message(FATAL_ERROR "could not prepare ${STATE}: ${why}")
  endif()
endif()
execute_process(
  COMMAND ${PROGRAM} --headless --scenario ${SCENARIO} --data-dir ${STATE} ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scenario ${SCENARIO} failed (exit ${result}):\n${errors}")
endif()
