# Runs selvarn-replay on one transcript case and compares its output with the expected file.
# -DREPLAY=<exe> -DCASE=<case dir> -DOUT=<output file>
file(READ "${CASE}/args.txt" args)
string(STRIP "${args}" args)
separate_arguments(args UNIX_COMMAND "${args}")
execute_process(
    COMMAND "${REPLAY}" ${args}
    WORKING_DIRECTORY "${CASE}"
    INPUT_FILE "${CASE}/input.txt"
    OUTPUT_FILE "${OUT}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "selvarn-replay exited with ${status}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${CASE}/expected.txt"
                RESULT_VARIABLE different)
if(different)
    execute_process(COMMAND diff -u "${CASE}/expected.txt" "${OUT}")
    message(FATAL_ERROR "transcript differs from ${CASE}/expected.txt")
endif()
