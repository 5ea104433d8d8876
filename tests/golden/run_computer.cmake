# Plays a game with computer seats twice and then from its record without them: the three runs
# must write the same output byte for byte.
# -DREPLAY=<exe> -DARGS=<arguments, ;-separated> -DINPUT=<entries typed, \n between them>
# -DWORK=<folder for the files> -DVICTORY=<ON when the game must end in a victory line>
# [-DLAUNCHER=<program that runs REPLAY>]
file(MAKE_DIRECTORY "${WORK}")
string(REPLACE "\\n" "\n" input "${INPUT}")
file(WRITE "${WORK}/input.txt" "${input}")
foreach(run first second)
    execute_process(
        COMMAND ${LAUNCHER} "${REPLAY}" ${ARGS} --record "${WORK}/${run}.record"
        INPUT_FILE "${WORK}/input.txt"
        OUTPUT_FILE "${WORK}/${run}.out"
        ERROR_VARIABLE error
        RESULT_VARIABLE status)
    if(NOT status STREQUAL "0" OR NOT error STREQUAL "")
        message(FATAL_ERROR "selvarn-replay exited with ${status}\n${error}")
    endif()
endforeach()
# The arguments without --computer and its value.
set(plain_args)
set(skip FALSE)
foreach(arg ${ARGS})
    if(skip)
        set(skip FALSE)
    elseif(arg STREQUAL "--computer")
        set(skip TRUE)
    else()
        list(APPEND plain_args "${arg}")
    endif()
endforeach()
execute_process(
    COMMAND ${LAUNCHER} "${REPLAY}" ${plain_args}
    INPUT_FILE "${WORK}/first.record"
    OUTPUT_FILE "${WORK}/replayed.out"
    ERROR_VARIABLE error
    RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT error STREQUAL "")
    message(FATAL_ERROR "selvarn-replay of the record exited with ${status}\n${error}")
endif()
foreach(pair "second.out;the same game played again" "second.record;its record"
             "replayed.out;the record played without the computer")
    list(GET pair 0 file)
    list(GET pair 1 what)
    string(REPLACE "second.record" "first.record" first "${file}")
    string(REPLACE "second.out" "first.out" first "${first}")
    string(REPLACE "replayed.out" "first.out" first "${first}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${file}"
                            "${WORK}/${first}" RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "${what} differs (${WORK}/${file}, ${WORK}/${first})")
    endif()
endforeach()
file(READ "${WORK}/first.out" out)
if(VICTORY AND NOT out MATCHES "Gratulerer, [^\n]* har fått over 10 000 kreditter\n(P )?og er Ruler of the Universe!!!!\\. Han er dermed vinner!")
    message(FATAL_ERROR "no victory line in ${WORK}/first.out")
endif()
