# Run as a script (cmake -P): the ICU data package of the items in LIST,
# taken from the data in the shared library DATA_LIBRARY, written to OUTPUT.
#   -DDATA_LIBRARY=... -DDATA_NAME=icudt72l -DLIST=... -DOUTPUT=... -DICUPKG=... -DOBJCOPY=...
# The library's .rodata section is the whole package (the icudt<N>_dat
# symbol); icupkg wants a package file named after its items' prefix.
get_filename_component(work ${OUTPUT} DIRECTORY)
set(work ${work}/cut-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/full ${work}/items ${work}/cut)
execute_process(COMMAND ${OBJCOPY} -O binary --only-section=.rodata ${DATA_LIBRARY}
                        ${work}/full/${DATA_NAME}.dat RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${ICUPKG} -x ${LIST} -d ${work}/items ${work}/full/${DATA_NAME}.dat
                  RESULT_VARIABLE failed)
endif()
if(NOT failed)
  execute_process(COMMAND ${ICUPKG} -tl -s ${work}/items -a ${LIST} new
                          ${work}/cut/${DATA_NAME}.dat RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "the cut of ICU's data could not be made from ${DATA_LIBRARY}")
endif()
file(RENAME ${work}/cut/${DATA_NAME}.dat ${OUTPUT})
file(REMOVE_RECURSE ${work})
