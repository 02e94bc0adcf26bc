# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DPLANT_QT=<none|target|file> -P configure.cmake
# Configures the stand-in project; succeeds when the layering check passed or failed as expected.
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BINARY_DIR}
            -DLACKPROV_SOURCE_DIR=${SOURCE_DIR} -DPLANT_QT=${PLANT_QT}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(PLANT_QT STREQUAL "none")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "a clean project failed the layering check:\n${output}")
    endif()
elseif(result EQUAL 0)
    message(FATAL_ERROR "Qt planted by ${PLANT_QT} passed the layering check:\n${output}")
elseif(NOT output MATCHES "pure must not link")
    message(FATAL_ERROR "the configure failed for another reason:\n${output}")
else()
    message(STATUS "refused as expected")
endif()
