# Plays one scenario of the car service on a fresh data folder prepared first:
# the player's money and any stored integers, then checks the stored tuning.
# -DPROGRAM=drivetown -DSTATE_TOOL=dt_service_state -DSCENARIO=file -DSTATE=folder
# -DMONEY=amount [-DINTS=name;value;...] [-DTUNING=car;field;value;...] [-DARGS=...]
file(REMOVE_RECURSE ${STATE})
execute_process(COMMAND ${STATE_TOOL} ${STATE} money ${MONEY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot prepare ${STATE}")
endif()
while(INTS)
  list(POP_FRONT INTS name value)
  execute_process(COMMAND ${STATE_TOOL} ${STATE} int ${name} ${value} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot store ${name} in ${STATE}")
  endif()
endwhile()
execute_process(
  COMMAND ${PROGRAM} --headless --scenario ${SCENARIO} --data-dir ${STATE} ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scenario ${SCENARIO} failed (exit ${result}):\n${errors}")
endif()
if(TUNING)
  execute_process(COMMAND ${STATE_TOOL} ${STATE} tuning ${TUNING} RESULT_VARIABLE result OUTPUT_VARIABLE output)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the stored tuning is not what the scenario bought")
  endif()
endif()
