# Two entry points: `make demo` runs the system end to end on an embedded
# system root, `make check` builds everything and runs every test: an
# optimised Release build with GCC, and one clang build under AddressSanitizer
# + UndefinedBehaviorSanitizer that also links the libFuzzer targets and runs
# each of them for a few seconds from its seeds.
JOBS ?= $(shell nproc)
BUILD ?= build
SAN_BUILD ?= build-clang-san
# Seconds per fuzz target: a short run in `make check`, longer in `make fuzz`.
CHECK_FUZZ_SECONDS ?= 5
FUZZ_SECONDS ?= 30

.PHONY: deps build demo check test test-san fuzz-build fuzz bench install clean

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(SAN_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSEL_FUZZ=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

fuzz-build: deps $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)

test-san: fuzz-build
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)
	FUZZ_SEED=1 bash scripts/run-fuzzers.sh $(SAN_BUILD) $(CHECK_FUZZ_SECONDS)

check: test test-san

# Runs every fuzz target for FUZZ_SECONDS each.
fuzz: fuzz-build
	bash scripts/run-fuzzers.sh $(SAN_BUILD) $(FUZZ_SECONDS)

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

# Installs the programs and their files (DESTDIR and the cmake install prefix apply).
install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-san build-fuzz
