# Front door of the project. `make run` starts the host program with the simulated instrument;
# `make test` builds the sanitizer build and runs the whole suite; `make fuzz` fuzzes every parser.
.PHONY: all build test test-tsan run bench fuzz deps clean

DEPS_STAMP := build/.deps-ok
RUN_DIR    := run

all: build

# Installs the Debian packages the build needs when one is missing (a fresh machine has them all).
deps: $(DEPS_STAMP)
$(DEPS_STAMP):
	@./.ci/deps
	@mkdir -p build && touch $@

build: deps
	cmake --preset default
	cmake --build --preset default

test: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

run: build
	@mkdir -p $(RUN_DIR)
	@if [ -x build/bin/tamrel-host ]; then \
	  build/bin/tamrel-host --device sim2 --drives $(RUN_DIR)/drives $(ARGS); \
	else \
	  echo "tamrel-host is not built yet: the host program arrives with the session library"; exit 1; \
	fi

bench: deps
	cmake --preset release
	cmake --build --preset release
	@for b in build-release/bin/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run.sh -t $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-asan build-tsan build-release build-fuzz
