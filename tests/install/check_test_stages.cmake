# make test's summary: scripts/test-stages runs every stage, also after one failed, counts CTest's
# closing line, run-fuzz's rows and stages without a count, and ends with "N passed, N failed"
# and a failing status. The stages here are a Makefile of stand-ins.
#   cmake -DSOURCE_DIR=<repo> -DWORK=<folder> -P check_test_stages.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/Makefile" [=[
suite:
	@echo "97% tests passed, 2 tests failed out of 60"; exit 8
broken-build:
	@echo "error: a file does not compile"; exit 2
fuzz:
	@printf 'fuzz_a 15 100 10 5 6  0\nfuzz_b 15 100 10 5 6  1\nfuzz_c 15 100 10 5 6  0\n'; exit 1
format:
	@echo "format-check: 10 files"
windows:
	@echo "100% tests passed, 0 tests failed out of 8"
]=])
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            UTABA_STAGE_LOGS=${WORK}/logs
            ${SOURCE_DIR}/scripts/test-stages suite broken-build fuzz format windows
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(STRIP "${out}" out)
string(REGEX REPLACE ".*\n" "" last "${out}")
# suite 58/2, broken-build 0/1, fuzz 2/1, format 1/0, windows 8/0
if(NOT last STREQUAL "69 passed, 4 failed")
    message(FATAL_ERROR "the last line is \"${last}\":\n${out}\n${err}")
endif()
if(result EQUAL 0)
    message(FATAL_ERROR "test-stages ended with status 0 after failed stages:\n${out}")
endif()
if(NOT out MATCHES "format-check: 10 files" OR NOT out MATCHES "out of 8")
    message(FATAL_ERROR "a stage after a failed one did not run:\n${out}")
endif()
