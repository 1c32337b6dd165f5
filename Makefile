# Zelvo: make run | make test | make serve | make bench | make lint | make fuzz | make package
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
BUILD ?= build
WERROR ?= OFF
JOBS ?= $(shell nproc)
# One interface build serves both: inside the host it talks to the local service, and
# served by zelvo-server to a browser it talks to the origin that served it.
UI_ENV := ZELVO_API_BASE=http://127.0.0.1:8787 ZELVO_API_SAME_ORIGIN=1

.PHONY: all bootstrap ui cpp build run serve test lint bench fuzz package clean

all: build

bootstrap:
	@scripts/bootstrap

ui: bootstrap
	@echo "== building the interface"
	@$(UI_ENV) npx vite build --config ui/vite.config.ts --logLevel warn

cpp: bootstrap ui
	@echo "== building zelvo-client and zelvo-server"
	@cmake -S . -B $(BUILD) -DZELVO_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory 2>&1 | { grep -vE '^\[ *[0-9]+%\]|^Consolidate|^Automatic' || true; }
	@test -x $(BUILD)/server/zelvo-server && test -x $(BUILD)/host/zelvo-client
	@scripts/livekit $(BUILD)

build: cpp

run: build
	@scripts/run client

serve: build
	@scripts/run server

test: build
	@ZELVO_WERROR=$(WERROR) scripts/test-all $(BUILD)

lint: bootstrap
	@scripts/lint

bench: build
	@scripts/bench $(BUILD)

# Longer fuzzing than the test suite's (FUZZ_SECONDS per target, default 300).
fuzz: bootstrap
	@JOBS=$(JOBS) scripts/fuzz $(BUILD)

# Debian packages of the client and the service, in $(BUILD)/packages.
package: build
	@echo "== packaging zelvo-client and zelvo-server"
	@packaging/build-packages $(BUILD) $(BUILD)/packages

clean:
	rm -rf $(BUILD) ui/dist
