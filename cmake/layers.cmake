# The layers of Utaba and the direction in which they may include each other, written once.
# src/CMakeLists.txt builds a static library per core layer from it and links them in this
# direction; tests/layers checks every include of src/ against it.
#
#     res <- toolkit <- songdata, recognition, program <- commands <- dialogs <- platform/qt,
#                                                                              platform/win32
#                                                         commands <- platform/cli
#
# commands holds the user's commands over plain jobs, behind CommandUi; dialogs holds the
# dialogs' behaviour (the dialog base, data exchange and its guard, the main dialog, the about box,
# the picker, the working state). songdata, recognition and program reach no control and no
# dialog, and utaba-card never reaches the dialogs.
#
# A layer is a folder of src/; its subfolders belong to it (toolkit/posix and toolkit/win32 are
# toolkit). A file of src/ may include the headers of its own layer and of the layers that its
# layer's entry below names, and no other header of src/. Every target has the one include root
# src/, so a header has one name.

# The core, lowest first: each layer may use only layers named before it.
set(UTABA_CORE_LAYERS res toolkit songdata recognition program commands dialogs)
set(UTABA_LAYER_USES_res "")
set(UTABA_LAYER_USES_toolkit res)
set(UTABA_LAYER_USES_songdata res toolkit)
set(UTABA_LAYER_USES_recognition res toolkit)
set(UTABA_LAYER_USES_program res toolkit)
set(UTABA_LAYER_USES_commands res toolkit songdata recognition program)
set(UTABA_LAYER_USES_dialogs res toolkit songdata recognition program commands)

# The front ends: the windows may use the whole core, utaba-card everything but the dialogs; none
# uses another front end.
set(UTABA_FRONT_ENDS platform/cli platform/qt platform/win32)
set(UTABA_LAYER_USES_platform/cli res toolkit songdata recognition program commands)
set(UTABA_LAYER_USES_platform/qt ${UTABA_CORE_LAYERS})
set(UTABA_LAYER_USES_platform/win32 ${UTABA_CORE_LAYERS})

set(UTABA_LAYERS ${UTABA_CORE_LAYERS} ${UTABA_FRONT_ENDS})

# The headers of a layer that belong to the build for this system: the layer's own headers, and
# for the toolkit those of toolkit/posix or toolkit/win32. Absolute paths, in `out`.
function(utaba_layer_headers src layer out)
    set(patterns ${src}/${layer}/*.h)
    if(layer STREQUAL "toolkit")
        if(WIN32)
            list(APPEND patterns ${src}/toolkit/win32/*.h)
        else()
            list(APPEND patterns ${src}/toolkit/posix/*.h)
        endif()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${patterns})
    set(${out} ${headers} PARENT_SCOPE)
endfunction()

# The table as lines of text, "<layer>: <layer it may use>...", one per layer; the layer check
# reads it.
function(utaba_layer_table_text out)
    set(text "")
    foreach(layer IN LISTS UTABA_LAYERS)
        list(JOIN UTABA_LAYER_USES_${layer} " " uses)
        string(APPEND text "${layer}: ${uses}\n")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A core layer may only use layers below it, so the libraries link in one direction.
set(utaba_seen "")
foreach(utaba_layer IN LISTS UTABA_CORE_LAYERS)
    foreach(utaba_used IN LISTS UTABA_LAYER_USES_${utaba_layer})
        if(NOT utaba_used IN_LIST utaba_seen)
            message(FATAL_ERROR
                    "layers.cmake: ${utaba_layer} uses ${utaba_used}, which is not below it")
        endif()
    endforeach()
    list(APPEND utaba_seen ${utaba_layer})
endforeach()
unset(utaba_seen)
unset(utaba_layer)
unset(utaba_used)
