# Regenerates the element table into the build folder and fails if the committed copy differs.
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/gen_atomic_table.py ${SOURCE_DIR}/data ${OUTPUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/gen_atomic_table.py failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/core/atomic_table.cpp ${OUTPUT}
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "core/atomic_table.cpp is not what tools/gen_atomic_table.py makes of data/: "
                      "run tools/gen_atomic_table.py data core/atomic_table.cpp and commit the result")
endif()
