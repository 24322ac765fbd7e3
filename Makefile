# The two commands of the README:
#   make run    builds and starts Utaba
#   make test   builds and runs every test
# Both first install whatever is missing on a fresh Debian machine (scripts/install-deps).
#   make screenshot      the main dialog under Xvfb, as build/default/utaba-main-dialog.png
#   make bench-startup   start-up time and peak memory of Utaba next to a minimal Qt dialog
#   make install PREFIX=folder   lays out a portable folder (default build/portable/Utaba)

JOBS ?= $(shell nproc)
BUILD := build/default
EXE := $(BUILD)/src/platform/qt/Utaba

.PHONY: all deps build run test clean screenshot bench-startup install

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

screenshot: build
	@scripts/install-deps gui
	scripts/screenshot $(EXE) $(BUILD)/utaba-main-dialog.png

bench-startup: build
	@scripts/install-deps gui
	scripts/bench-startup $(BUILD)

PREFIX ?= build/portable/Utaba
install: build
	cmake --install $(BUILD) --prefix $(abspath $(PREFIX))

clean:
	rm -rf build
