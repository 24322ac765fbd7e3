# make run, make demo, make cli-demo and make run-windows build only what they start: every
# build that their recipes would run (make -n, so nothing is built here) names its targets, and
# only Utaba, utaba-card (which make demo puts beside Utaba) and the demo maker. make demo puts
# utaba-card into its folder, and make cli-demo writes only under build/.
#   -DSOURCE_DIR=<the project's root>  -DMAKE=<make>
cmake_minimum_required(VERSION 3.25)
set(allowed Utaba utaba-card utaba_make_demo)
foreach(goal run demo cli-demo run-windows)
    execute_process(COMMAND ${MAKE} -n -C ${SOURCE_DIR} ${goal}
                    OUTPUT_VARIABLE recipe ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "make -n ${goal} failed: ${errors}")
    endif()
    string(REGEX MATCHALL "cmake --build [^\n&;]*" builds "${recipe}")
    if(NOT builds)
        message(FATAL_ERROR "make ${goal} builds nothing?\n${recipe}")
    endif()
    foreach(build IN LISTS builds)
        if(NOT build MATCHES "--target ([A-Za-z_ -]+)")
            message(FATAL_ERROR "make ${goal} builds everything: ${build}")
        endif()
        string(STRIP "${CMAKE_MATCH_1}" targets)
        separate_arguments(targets)
        foreach(target IN LISTS targets)
            if(NOT target IN_LIST allowed)
                message(FATAL_ERROR "make ${goal} builds ${target}, which it does not start")
            endif()
        endforeach()
    endforeach()
    message(STATUS "make ${goal}: ${builds}")
    set(recipe_${goal} "${recipe}")
endforeach()

# make demo puts utaba-card beside Utaba in the demo folder.
if(NOT recipe_demo MATCHES "\ncp [^\n]*/utaba-card [^\n]*build/demo/?\n")
    message(FATAL_ERROR "make demo does not copy utaba-card into build/demo:\n${recipe_demo}")
endif()
# The README's command-line session (make cli-demo, then commands in its folder) writes under
# build/ only: every path that the recipe removes, makes or moves to is there.
string(REGEX MATCHALL "\n(rm -rf|mv [^ ]+|cp [^\n]+|[^ \n]*utaba_make_demo) [^ \n]+" writes
       "\n${recipe_cli-demo}")
if(NOT writes)
    message(FATAL_ERROR "make cli-demo writes nothing?\n${recipe_cli-demo}")
endif()
foreach(write IN LISTS writes)
    if(NOT write MATCHES " build/[^ ]+$")
        message(FATAL_ERROR "make cli-demo writes outside build/: ${write}")
    endif()
endforeach()
