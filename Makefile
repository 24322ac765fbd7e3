# The two commands of the README:
#   make run    builds Utaba alone and starts it
#   make test   builds everything and runs every test: the format check, the suite, the suite
#               again under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every
#               fuzz target, and the Windows build's tests under Wine
#   make build           builds everything, every header compiled on its own included
#   make demo            Utaba in its demo folder build/demo, kept between runs
#   make demo-reset      the demo folder made anew (what Utaba remembered is gone), then started
#   make run-windows     Utaba.exe under Wine, in the test prefix with its font stand-ins
#   make screenshot      the windows of both builds (the card view too) under Xvfb, as build/screenshots/*.png
#   make screenshots-docs   the same, at 100 % and at a scale of 2 (Windows: 150 %), into docs/
#   make bench           every figure of the performance table next to its floor, in one run
#   make bench-startup   start-up time and peak memory of Utaba next to a minimal Qt dialog
#   make install PREFIX=folder   lays out a portable folder (default build/portable/Utaba), the
#                                programs stripped; any folder name, spaces and all
#   make windows          cross-builds Utaba.exe and its portable zip (build/windows)
#   make test-windows     also runs the core tests and the Win32 front-end tests under Wine
#   make figures-windows  prints the size and start-up time of Utaba.exe under Wine
#   make faults    the whole system-call fault sweep, all five window commands included, with
#                  its figures (make test runs it too, three window commands)
#   make mutants   plants each fault of tests/faults/mutants in turn and shows that the fault
#                  tests catch it
# All first install whatever is missing on a fresh Debian machine (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD := build/default
EXE := $(BUILD)/src/platform/qt/Utaba
FUZZ_SECONDS ?= 180
FUZZ_SMOKE_SECONDS ?= 15

.PHONY: all deps configure build run demo demo-reset run-windows screenshots-docs test \
        format-check test-default test-sanitize fuzz fuzz-smoke fuzz-build clean \
        screenshot bench bench-startup install install-only windows windows-configure \
        test-windows figures-windows faults mutants

all: build

deps:
	@scripts/install-deps build

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake --preset default

# Everything: the preset builds the targets of `all` and the check that every header compiles on
# its own (all_verify_interface_header_sets).
build: configure
	cmake --build --preset default -j $(JOBS)

# The targets that run, demo and run-windows start, and nothing else (no tests).
run: configure
	cmake --build --preset default -j $(JOBS) --target Utaba
	exec $(EXE)

# A demo folder of its own (build/demo) with demo data in place of the robot maker's files and a
# demo card; Utaba is started there. Nothing in it is for a real robot. The folder is made once
# and kept, with the Utaba.ini and the card that the runs leave, so what Utaba remembers shows
# on the next run; each run takes the program as just built. demo-reset starts over.
demo: configure
	cmake --build --preset default -j $(JOBS) --target Utaba utaba_make_demo
	@[ -d build/demo ] || $(BUILD)/demo/utaba_make_demo build/demo
	cp $(EXE) build/demo/
	cd build/demo && exec ./Utaba

demo-reset: configure
	rm -rf build/demo
	$(MAKE) demo

test: format-check test-default test-sanitize fuzz-smoke test-windows

# Every C++ file as .clang-format has it; `clang-format -i FILE` mends one that is not.
FORMAT_FILES = $(shell find src tests fuzz bench demo -name '*.cpp' -o -name '*.h' | sort)
format-check: deps
	@clang-format --dry-run --Werror $(FORMAT_FILES) && \
	    echo "format-check: $(words $(FORMAT_FILES)) files as .clang-format has them"

test-default: build
	ctest --preset default -j $(JOBS)

test-sanitize: deps
	@[ -f build/sanitize/build.ninja ] || cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --preset sanitize -j $(JOBS)

faults: build
	UTABA_SWEEP_FULL=1 $(BUILD)/tests/faults/test_faults --gtest_brief=1

mutants: build
	scripts/mutants $(BUILD)

fuzz-build: deps
	@scripts/install-deps fuzz
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Runs every fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600) and prints its figures.
fuzz: fuzz-build
	scripts/run-fuzz build/fuzz/fuzz $(FUZZ_SECONDS)

fuzz-smoke: fuzz-build
	scripts/run-fuzz build/fuzz/fuzz $(FUZZ_SMOKE_SECONDS)

SHOTS := build/screenshots
screenshot: build windows
	@scripts/install-deps gui
	mkdir -p $(SHOTS)
	scripts/screenshot $(EXE) $(SHOTS)/linux
	scripts/screenshot --windows $(WINBUILD)/Utaba.exe $(SHOTS)/windows

# The README's pictures: both builds at 100 %, and at a scale of 2 (Qt) and 150 % (Windows).
screenshots-docs: build windows
	@scripts/install-deps gui
	scripts/screenshot --only main $(EXE) docs/linux
	scripts/screenshot --only main --windows $(WINBUILD)/Utaba.exe docs/windows
	scripts/screenshot --scale 2 $(EXE) docs/linux-scale2
	scripts/screenshot --scale 1.5 --windows $(WINBUILD)/Utaba.exe docs/windows-150

bench-startup: build
	@scripts/install-deps gui
	scripts/bench-startup $(BUILD)

# The in-process figures, the Qt start-up and the start-up under Wine: one table.
bench: build windows
	@scripts/install-deps gui
	scripts/bench $(BUILD) $(WINBUILD)

# install-only lays out the folder from the build as it is (the install test of make test runs
# it). The prefix goes to the shell through the environment, whole: make would cut a name with
# spaces into words. The programs are installed stripped of their debug information.
PREFIX ?= build/portable/Utaba
install: build
	@$(MAKE) --no-print-directory install-only

install-only: export UTABA_INSTALL_PREFIX = $(PREFIX)
install-only:
	cmake --install $(BUILD) --strip --prefix "$$(realpath -m -- "$$UTABA_INSTALL_PREFIX")"

WINBUILD := build/windows
# Every Wine run of the build uses the build tree's own prefix.
export UTABA_WINEPREFIX := $(CURDIR)/$(WINBUILD)/wineprefix

windows-configure:
	@scripts/install-deps windows
	@[ -f $(WINBUILD)/build.ninja ] || cmake --preset windows

windows: windows-configure
	cmake --build --preset windows -j $(JOBS)

# One Xvfb and one warm wineserver for the whole run.
test-windows: windows
	scripts/wine-session ctest --preset windows -j $(JOBS)

figures-windows: windows
	scripts/wine-session scripts/windows-figures $(WINBUILD)

# For trying the Windows build: Utaba.exe in a folder of its own (build/windows/run, kept like the
# demo folder, with the demo data), under Wine with the test prefix and its font stand-ins, on the
# display that DISPLAY names (or an Xvfb of its own when none).
run-windows: configure windows-configure
	cmake --build --preset windows -j $(JOBS) --target Utaba
	@[ -d $(WINBUILD)/run ] || { \
	    cmake --build --preset default -j $(JOBS) --target utaba_make_demo && \
	    $(BUILD)/demo/utaba_make_demo $(WINBUILD)/run; }
	cp $(WINBUILD)/Utaba.exe $(WINBUILD)/run/
	cd $(WINBUILD)/run && exec $(CURDIR)/scripts/wine-run ./Utaba.exe

clean:
	rm -rf build
