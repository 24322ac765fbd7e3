# The two commands of the README:
#   make run    builds and starts Utaba
#   make test   builds and runs every test
#   make windows       cross-builds Utaba.exe and its portable zip (build/windows)
#   make test-windows  also runs the core tests and the Win32 front-end tests under Wine
#   make figures-windows  prints the size and start-up time of Utaba.exe under Wine
# All first install whatever is missing on a fresh Debian machine (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD := build/default
EXE := $(BUILD)/src/platform/qt/Utaba

.PHONY: all deps build run test clean windows test-windows figures-windows

all: build

deps:
	@scripts/install-deps build

$(BUILD)/build.ninja:
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build --preset default -j $(JOBS)

run: build
	@if [ -x $(EXE) ]; then exec $(EXE); else echo "The Qt front end is not built yet."; fi

test: build
	ctest --preset default -j $(JOBS)

WINBUILD := build/windows
# Every Wine run of the build uses the build tree's own prefix.
export UTABA_WINEPREFIX := $(CURDIR)/$(WINBUILD)/wineprefix

$(WINBUILD)/build.ninja:
	cmake --preset windows

windows:
	@scripts/install-deps windows
	@$(MAKE) --no-print-directory $(WINBUILD)/build.ninja
	cmake --build --preset windows -j $(JOBS)

# One Xvfb and one warm wineserver for the whole run.
test-windows: windows
	scripts/wine-session ctest --preset windows -j $(JOBS)

figures-windows: windows
	scripts/wine-session scripts/windows-figures $(WINBUILD)

clean:
	rm -rf build
