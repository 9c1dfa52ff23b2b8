# Installs the Python module into a scratch prefix, then imports the installed copy (from where
# the installation put it for that prefix) and checks one value: water at 662 keV.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH} --component python
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install of the python component failed")
endif()
execute_process(COMMAND ${PYTHON} ${INSTALL_DIR_SCRIPT} ${SCRATCH} OUTPUT_VARIABLE dir)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${dir} ${PYTHON} -c
          "import attenuation as a; assert a.__file__.startswith('${dir}/'), a.__file__; print(a.Material('water').mu_rho(662))"
  WORKING_DIRECTORY ${SCRATCH} OUTPUT_VARIABLE value RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT value MATCHES "^0\\.0857492")
  message(FATAL_ERROR "the installed module in ${dir} does not import or gives ${value}")
endif()
message(STATUS "installed module in ${dir}: water at 662 keV, ${value}")
