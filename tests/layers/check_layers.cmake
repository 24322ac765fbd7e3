# Shows that the build enforces the direction of the layers: from each layer's include root, a
# header of every layer below it (and of its own) compiles, and a header of every layer above it
# is not found.
#
#   cmake -DCOMPILER=... -DSOURCE_DIR=<src> -DROOTS=<build>/layers -DWORK=<folder> -P check_layers.cmake
set(layers res toolkit songdata recognition program app)
set(below_res "")
set(below_toolkit res)
set(below_songdata res toolkit)
set(below_recognition res toolkit)
set(below_program res toolkit)
set(below_app res toolkit songdata recognition program)

file(MAKE_DIRECTORY ${WORK})
set(failures 0)
foreach(layer IN LISTS layers)
    foreach(other IN LISTS layers)
        file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${other}/*.h)
        list(GET headers 0 header)
        set(probe ${WORK}/${layer}-includes-${other}.cpp)
        file(WRITE ${probe} "#include \"${header}\"\n")
        execute_process(
            COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${ROOTS}/${layer} ${probe}
            RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
        list(FIND below_${layer} ${other} index)
        if(other STREQUAL layer OR index GREATER -1)
            if(NOT result EQUAL 0)
                message(SEND_ERROR "${layer} cannot include ${header}:\n${err}")
                math(EXPR failures "${failures} + 1")
            endif()
        else()
            if(result EQUAL 0)
                message(SEND_ERROR "${layer} includes ${header} from a layer above it")
                math(EXPR failures "${failures} + 1")
            elseif(NOT err MATCHES "No such file")
                message(SEND_ERROR "${layer} including ${header} failed for another reason:\n${err}")
                math(EXPR failures "${failures} + 1")
            endif()
        endif()
    endforeach()
endforeach()
if(failures EQUAL 0)
    message(STATUS "every layer sees its own and the lower layers, and no layer above it")
endif()
