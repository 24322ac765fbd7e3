# The two commands of the README:
#   make run    builds and starts Utaba
#   make test   builds and runs every test
# Both first install whatever is missing on a fresh Debian machine (scripts/install-deps).

JOBS ?= $(shell nproc)
BUILD := build/default
EXE := $(BUILD)/src/platform/qt/Utaba

.PHONY: all deps build run test clean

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

clean:
	rm -rf build
