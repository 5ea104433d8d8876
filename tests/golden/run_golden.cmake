# Runs selvarn-replay on one transcript case and compares its output with the expected file, its
# exit status with status.txt (0 when there is none) and its standard error with stderr.txt
# (nothing when there is none).
# -DREPLAY=<exe> -DCASE=<case dir> -DOUT=<output file> [-DLAUNCHER=<program that runs REPLAY>]
file(READ "${CASE}/args.txt" args)
string(STRIP "${args}" args)
separate_arguments(args UNIX_COMMAND "${args}")
set(expected_status 0)
if(EXISTS "${CASE}/status.txt")
    file(READ "${CASE}/status.txt" expected_status)
    string(STRIP "${expected_status}" expected_status)
endif()
set(expected_error "")
if(EXISTS "${CASE}/stderr.txt")
    file(READ "${CASE}/stderr.txt" expected_error)
endif()
execute_process(
    COMMAND ${LAUNCHER} "${REPLAY}" ${args}
    WORKING_DIRECTORY "${CASE}"
    INPUT_FILE "${CASE}/input.txt"
    OUTPUT_FILE "${OUT}"
    ERROR_VARIABLE error
    RESULT_VARIABLE status)
if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "selvarn-replay exited with ${status}, not ${expected_status}\n${error}")
endif()
if(NOT error STREQUAL expected_error)
    message(FATAL_ERROR "standard error differs\nexpected:\n${expected_error}\ngot:\n${error}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${CASE}/expected.txt"
                RESULT_VARIABLE different)
if(different)
    execute_process(COMMAND diff -u "${CASE}/expected.txt" "${OUT}")
    message(FATAL_ERROR "transcript differs from ${CASE}/expected.txt")
endif()
