# Runs a generator that writes a folder of files into a scratch folder, and fails if any file it
# writes differs from the committed copy in SOURCE_DIR/FOLDER. COMMAND is the generator and its
# arguments before the output folder, relative to SOURCE_DIR.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
separate_arguments(parts UNIX_COMMAND "${COMMAND}")
list(GET parts 0 script)
list(REMOVE_AT parts 0)
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/${script} ${parts} ${SCRATCH}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${script} failed")
endif()
file(GLOB written RELATIVE ${SCRATCH} ${SCRATCH}/*)
if(NOT written)
  message(FATAL_ERROR "${script} wrote nothing")
endif()
foreach(name ${written})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${FOLDER}/${name} ${SCRATCH}/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${FOLDER}/${name} is not what ${script} makes: run ${COMMAND} and commit the result")
  endif()
endforeach()
