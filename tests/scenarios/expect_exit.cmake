# Runs EXE with ARGS (separated by |) and checks the exit status is STATUS and the output (stdout and
# stderr together) contains EXPECT.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${EXE} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL STATUS)
  message(FATAL_ERROR "expected exit status ${STATUS}, got ${rc}\n${out}\n${err}")
endif()
string(FIND "${out}${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the output does not say \"${EXPECT}\":\n${out}\n${err}")
endif()
message(STATUS "exit ${rc} as expected")
