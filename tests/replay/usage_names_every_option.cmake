# Checks that the usage line selvarn-replay writes for an unknown argument names each option of
# the manual page's OPTIONS section, with its value's name, and no option besides.
# -DREPLAY=<exe> -DMANUAL=<selvarn-replay.6.scd>
execute_process(COMMAND "${REPLAY}" --no-such-option
                OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 2)
    message(FATAL_ERROR "an unknown argument exited with ${status}, not 2")
endif()
string(REGEX MATCH "usage: [^\n]*" usage "${error}")
if(usage STREQUAL "")
    message(FATAL_ERROR "no usage line in:\n${error}")
endif()

# The options section: each option heads a paragraph as *--name* or *--name* _VALUE_.
file(READ "${MANUAL}" manual)
string(REGEX MATCH "\n# OPTIONS\n.*" options "${manual}")
string(REGEX REPLACE "^\n# OPTIONS\n" "" options "${options}")
string(REGEX REPLACE "\n# [A-Z].*" "" options "${options}")
string(REGEX MATCHALL "\n\\*--[a-z-]+\\*( _[A-Z]+_)?" headings "${options}")
list(LENGTH headings count)
if(count LESS 1)
    message(FATAL_ERROR "no options found in ${MANUAL}")
endif()

set(documented "")
foreach(heading ${headings})
    string(REGEX REPLACE "^\n" "" heading "${heading}")
    string(REGEX REPLACE "[*_]" "" heading "${heading}")
    string(FIND "${usage}" "${heading}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the usage line does not name ${heading}:\n${usage}")
    endif()
    string(REGEX MATCH "^--[a-z-]+" name "${heading}")
    list(APPEND documented "${name}")
endforeach()

string(REGEX MATCHALL "--[a-z-]+" named "${usage}")
foreach(name ${named})
    list(FIND documented "${name}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the usage line names ${name}, which the manual page does not describe")
    endif()
endforeach()
