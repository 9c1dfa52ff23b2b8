# Regenerates a generated source into the build folder and fails if the committed copy differs.
# COMMAND is "tools/GENERATOR.py data OUTPUT", relative to SOURCE_DIR.
separate_arguments(parts UNIX_COMMAND "${COMMAND}")
list(GET parts 0 script)
list(GET parts 2 output)
get_filename_component(name ${output} NAME)
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/${script} ${SOURCE_DIR}/data ${SCRATCH}/${name}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${script} failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${output} ${SCRATCH}/${name}
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${output} is not what ${script} makes of data/: "
                      "run ${COMMAND} and commit the result")
endif()
