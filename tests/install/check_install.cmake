# The portable folder as `make install` lays it out, into a prefix whose name has a space and
# Japanese letters: every file is there, the programs run from it and carry no debug information.
#
#   cmake -DSOURCE_DIR=<repo> -DBUILD_DIR=<build> -DWORK=<folder> -DREADELF=<readelf>
#         [-DTRANSLATIONS=ON] -P check_install.cmake
set(prefix "${WORK}/inst space/歌 フォルダ")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Each argument reaches make whole (no shell); make's own environment is kept out of the child.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            make -C "${SOURCE_DIR}" --no-print-directory install-only
                 "BUILD=${BUILD_DIR}" "PREFIX=${prefix}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "make install-only failed (${result}):\n${out}${err}")
endif()

set(expected Utaba utaba-card README.txt VELM2 share/man/man1/utaba-card.1
    share/icons/hicolor/64x64/apps/utaba.png share/icons/hicolor/scalable/apps/utaba.svg
    qt.conf lib/libQt6Core.so.6 lib/libQt6Gui.so.6 lib/libQt6Widgets.so.6
    plugins/platforms/libqxcb.so plugins/platforms/libqoffscreen.so
    fonts/ipagp.ttf fonts/IPA-Font-License.txt)
if(TRANSLATIONS)
    list(APPEND expected translations/qtbase_ja.qm)
endif()
foreach(name IN LISTS expected)
    if(NOT EXISTS "${prefix}/${name}")
        message(SEND_ERROR "not installed: ${prefix}/${name}")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${prefix}/VELM2")
    message(SEND_ERROR "VELM2 is no folder")
endif()

# No debug sections (and no symbol table) in the installed programs.
foreach(program Utaba utaba-card)
    execute_process(COMMAND ${READELF} -S --wide "${prefix}/${program}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE sections ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${READELF} cannot read ${program}: ${err}")
    elseif(sections MATCHES "\\.(debug_[a-z_]+|symtab)")
        message(SEND_ERROR "the installed ${program} carries ${CMAKE_MATCH_0}")
    endif()
endforeach()

# The folder brings its own Qt: the program and its platform plugins find every Qt library in the
# folder's lib/, through their RUNPATH, and none of the build machine's.
foreach(elf Utaba plugins/platforms/libqxcb.so plugins/platforms/libqoffscreen.so)
    execute_process(COMMAND ldd "${prefix}/${elf}" RESULT_VARIABLE result OUTPUT_VARIABLE libs
                    ERROR_VARIABLE err)
    string(REGEX MATCHALL "libQt6[A-Za-z]+\\.so\\.6 => [^\n]*" qt_libs "${libs}")
    if(NOT result EQUAL 0 OR NOT qt_libs)
        message(SEND_ERROR "ldd ${elf}: ${result} ${err}\n${libs}")
    endif()
    foreach(line IN LISTS qt_libs)
        if(NOT line MATCHES "=> ${prefix}/")
            message(SEND_ERROR "${elf} takes a Qt library from outside the folder: ${line}")
        endif()
    endforeach()
endforeach()

# The installed programs run from the folder: utaba-card answers --help, and Utaba registers itself
# with the desktop under the folder's name (no window: no display, no platform plugin asked).
execute_process(COMMAND "${prefix}/utaba-card" --help
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${out}${err}" MATCHES "utaba-card")
    message(SEND_ERROR "the installed utaba-card --help: ${result}\n${out}${err}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=DISPLAY "HOME=${WORK}/home"
            QT_QPA_PLATFORM=none-at-all "${prefix}/Utaba" --install-desktop-entry
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(entry "${WORK}/home/.local/share/applications/utaba.desktop")
if(NOT result EQUAL 0 OR NOT EXISTS "${entry}")
    message(SEND_ERROR "the installed Utaba --install-desktop-entry: ${result}\n${out}${err}")
else()
    file(STRINGS "${entry}" exec REGEX "^Exec=" ENCODING UTF-8)
    if(NOT exec STREQUAL "Exec=\"${prefix}/Utaba\"")
        message(SEND_ERROR "the desktop entry names another program: ${exec}")
    endif()
endif()
