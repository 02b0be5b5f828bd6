# cmake -DTOOL=tevo-build -DOUT=file -P TevoHelpText.cmake: the tool's
# --help and every command's --help in one text file.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed")
endif()
foreach(command setup pack embed list extract)
  execute_process(COMMAND ${TOOL} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${command} --help failed")
  endif()
  string(APPEND text "\n== tevo-build ${command}\n${help}")
endforeach()
file(WRITE ${OUT} "${text}")
