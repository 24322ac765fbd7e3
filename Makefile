# The two commands of the README are ./run and ./test, which install make when it is missing
# (a bare Debian has none) and then run:
#   make run    builds Utaba alone and starts it (installs only what that needs)
#   make test   builds everything and runs every test: the format check, the suite, the suite
#               again under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every
#               fuzz target, and the Windows build's tests under Wine; its last line sums up
#               every stage ("N passed, N failed")
#   make build           builds everything, every header compiled on its own included
#   make demo            Utaba (and utaba-card) in its demo folder build/demo, kept between runs
#   make demo-reset      the demo folder made anew (what Utaba remembered is gone), then started
#   make cli-demo        the README's command-line session's folder, build/cli-demo, made anew
#   make run-windows     Utaba.exe under Wine as a desktop window, in a prefix of its own
#   make screenshot      the windows of both builds (the card view too) under Xvfb, as build/screenshots/*.png
#   make screenshots-docs   the same, at 100 % and at a scale of 2 (Windows: 150 %), into docs/
#   make bench           every figure of the performance table next to its floor, in one run
#   make bench-startup   start-up time and peak memory of Utaba next to a minimal Qt dialog
#   make install PREFIX=folder   lays out a portable folder (default build/portable/Utaba), the
#                                programs stripped, with its own Qt; any folder name, spaces
#                                and all; make portable-tarball packs it
#   make portable-check  the folder in a Debian root without Qt: window, screenshot, utaba-card
#   make bare-machine-check  the README's two commands in a fresh minimal Debian 12 root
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

.PHONY: all deps deps-run configure configure-run build run demo demo-reset cli-demo run-windows \
        screenshots-docs test format-check test-default test-sanitize fuzz fuzz-smoke \
        fuzz-build clean screenshot bench bench-startup install install-only windows \
        windows-configure test-windows figures-windows faults mutants portable-tarball \
        portable-check bare-machine-check

all: build

deps:
	@scripts/install-deps build

deps-run:
	@scripts/install-deps run

# The build tree of make run, demo and install: configured without the tests when it is new, so
# that running needs neither GoogleTest nor the test tools. A later `make build` or `make test`
# turns the tests on in the same tree.
configure-run: deps-run
	@[ -f $(BUILD)/build.ninja ] || cmake --preset default -DUTABA_BUILD_TESTS=OFF

configure: deps
	@[ -f $(BUILD)/build.ninja ] && grep -q '^UTABA_BUILD_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	    cmake --preset default -DUTABA_BUILD_TESTS=ON

# Everything: the preset builds the targets of `all` and the check that every header compiles on
# its own (all_verify_interface_header_sets).
build: configure
	cmake --build --preset default -j $(JOBS)

# The targets that run, demo and run-windows start, and nothing else (no tests).
run: configure-run
	cmake --build --preset default -j $(JOBS) --target Utaba
	exec $(EXE)

# A demo folder of its own (build/demo) with demo data in place of the robot maker's files and a
# demo card; Utaba is started there. Nothing in it is for a real robot. The folder is made once
# and kept, with the Utaba.ini and the card that the runs leave, so what Utaba remembers shows
# on the next run; each run takes the program as just built. demo-reset starts over.
demo: configure-run
	cmake --build --preset default -j $(JOBS) --target Utaba utaba-card utaba_make_demo
	@[ -d build/demo ] || $(BUILD)/demo/utaba_make_demo build/demo
	cp $(EXE) $(BUILD)/src/platform/cli/utaba-card build/demo/
	cd build/demo && exec ./Utaba

demo-reset: configure-run
	rm -rf build/demo
	$(MAKE) demo

# The README's command-line session: a demo folder of its own (build/cli-demo), made anew each
# time, with utaba-card and the demo card's folder named card. No window is started.
cli-demo: configure-run
	cmake --build --preset default -j $(JOBS) --target utaba-card utaba_make_demo
	rm -rf build/cli-demo
	$(BUILD)/demo/utaba_make_demo build/cli-demo
	cp $(BUILD)/src/platform/cli/utaba-card build/cli-demo/
	mv build/cli-demo/DEMO-CARD-not-for-a-real-robot build/cli-demo/card

# Every stage runs, even after one fails; the last line sums up their tests.
test:
	+@MAKE="$(MAKE)" scripts/test-stages format-check test-default test-sanitize fuzz-smoke test-windows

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
	scripts/screenshot --only progress --windows $(WINBUILD)/Utaba.exe $(SHOTS)/windows

# The README's pictures: both builds at 100 %, and at a scale of 2 (Qt) and 150 % (Windows);
# the Windows progress window on its way, and the card view of both builds at 150 %.
screenshots-docs: build windows
	@scripts/install-deps gui
	scripts/screenshot --only main $(EXE) docs/linux
	scripts/screenshot --only system-menu --windows $(WINBUILD)/Utaba.exe docs/windows
	scripts/screenshot --only progress --windows $(WINBUILD)/Utaba.exe docs/windows
	scripts/screenshot --scale 2 $(EXE) docs/linux-scale2
	scripts/screenshot --scale 1.5 --windows $(WINBUILD)/Utaba.exe docs/windows-150
	scripts/screenshot --only card-view --scale 1.5 $(EXE) docs/linux-150

bench-startup: build
	@scripts/install-deps gui
	scripts/bench-startup $(BUILD)

# The in-process figures, the Qt start-up and the start-up under Wine: one table.
bench: build windows
	@scripts/install-deps gui
	scripts/bench $(BUILD) $(WINBUILD)

# install-only lays out the folder from the build as it is (the install test of make test runs
# it), with the Qt libraries, plugins and the Japanese font that scripts/bundle-qt copies in.
# The prefix goes to the shell through the environment, whole: make would cut a name with
# spaces into words. The programs are installed stripped of their debug information.
PREFIX ?= build/portable/Utaba
install: build
	@scripts/install-deps portable
	@$(MAKE) --no-print-directory install-only

install-only: export UTABA_INSTALL_PREFIX = $(PREFIX)
install-only:
	cmake --install $(BUILD) --strip --prefix "$$(realpath -m -- "$$UTABA_INSTALL_PREFIX")"
	scripts/bundle-qt "$$UTABA_INSTALL_PREFIX"

# The folder of make install as a tarball beside it (build/portable/Utaba-linux-x86_64.tar.gz),
# as the Windows build has its zip.
PORTABLE_TARBALL := build/portable/Utaba-linux-x86_64.tar.gz
portable-tarball: install
	tar -C "$$(dirname "$$(realpath -m -- "$(PREFIX)")")" -czf $(PORTABLE_TARBALL) \
	    "$$(basename -- "$(PREFIX)")"
	@echo "portable-tarball: $(PORTABLE_TARBALL), $$(du -h $(PORTABLE_TARBALL) | cut -f1)"

# The folder of make install in a minimal Debian 12 root without Qt (a debootstrap root with
# only the X client libraries added): the window starts on an Xvfb screen and is photographed
# into build/portable-check/, and utaba-card runs.
portable-check: install
	@scripts/install-deps bare-check gui
	scripts/portable-check "$(PREFIX)" build/portable-check

# The README's two commands in a fresh minimal Debian 12 root (debootstrap --variant=minbase),
# as root, on a copy of the source; the log and the times are in build/bare-machine/.
bare-machine-check:
	@scripts/install-deps bare-check
	scripts/bare-machine-check build/bare-machine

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
# demo folder, with the demo data), under Wine on the display that DISPLAY names (or an Xvfb of
# its own when none). Its prefix is its own (build/windows/desktop-prefix), with the font
# stand-ins and Marlett of the tests' prefix, but managed by the desktop's window manager like
# any other window; the tests' prefix keeps Managed=N.
run-windows: configure windows-configure
	cmake --build --preset windows -j $(JOBS) --target Utaba
	@[ -d $(WINBUILD)/run ] || { \
	    cmake --build --preset default -j $(JOBS) --target utaba_make_demo && \
	    $(BUILD)/demo/utaba_make_demo $(WINBUILD)/run; }
	cp $(WINBUILD)/Utaba.exe $(WINBUILD)/run/
	cd $(WINBUILD)/run && UTABA_WINEPREFIX=$(CURDIR)/$(WINBUILD)/desktop-prefix UTABA_WINE_MANAGED=Y \
	    exec $(CURDIR)/scripts/wine-run ./Utaba.exe

clean:
	rm -rf build
