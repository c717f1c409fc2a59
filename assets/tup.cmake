# Makes the report template tup.xlt from its text source tup.fods with LibreOffice's own converter, in a profile
# of its own so that an office the user has open is left alone.
#   cmake -DSOFFICE=<soffice> -DSOURCE=<tup.fods> -DWORK=<scratch dir> -DOUTPUTS=<tup.xlt;...> -P tup.cmake
foreach(var SOFFICE SOURCE WORK OUTPUTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "tup.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND "${SOFFICE}" --headless --norestore --nologo --nolockcheck
          "-env:UserInstallation=file://${WORK}/profile"
          --convert-to "xlt:MS Excel 97 Vorlage/Template" --outdir "${WORK}" "${SOURCE}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 180)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/tup.xlt")
  message(FATAL_ERROR "tup.cmake: the converter made no tup.xlt (${result}): ${output}")
endif()
foreach(out ${OUTPUTS})
  get_filename_component(dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${WORK}/tup.xlt" "${out}")
endforeach()
file(REMOVE_RECURSE "${WORK}/profile")
