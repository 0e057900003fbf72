# Plays one scenario file with the game, headless, on a fresh data folder.
# -DPROGRAM=drivetown -DSCENARIO=file -DSTATE=folder [-DARGS=more;options]
file(REMOVE_RECURSE ${STATE})
execute_process(
  COMMAND ${PROGRAM} --headless --scenario ${SCENARIO} --data-dir ${STATE} ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scenario ${SCENARIO} failed (exit ${result}):\n${errors}")
endif()
