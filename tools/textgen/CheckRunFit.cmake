# Runs the generator on SRC, then the run check on the generator's run list,
# and prints what the check said. EXPECT is "fits" (the check must pass) or
# "refused" (the check must stop with 1).
execute_process(COMMAND ${GEN} ${OUT}.cpp ${OUT}.h ${OUT}.runs ${SRC} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "generator failed: ${rc}")
endif()
execute_process(COMMAND ${CHECK} ${OUT}.runs RESULT_VARIABLE rc ERROR_VARIABLE said)
message("${said}")
if(EXPECT STREQUAL "fits" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "the run check refused a run that fits: ${rc}")
elseif(EXPECT STREQUAL "refused" AND NOT rc EQUAL 1)
  message(FATAL_ERROR "the run check did not refuse the run: ${rc}")
endif()
