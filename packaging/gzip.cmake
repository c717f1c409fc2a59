# Compresses a file as Debian wants its documentation: the most, and without the file's name or time, so that
# the same sources make the same package.
#   cmake -DGZIP=<gzip> -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${GZIP} -n -9 -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip.cmake: ${GZIP} failed on ${INPUT}")
endif()
