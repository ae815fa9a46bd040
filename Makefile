# The two commands: `make run` opens the bundled sample, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= fuzz_viewer fuzz_viewer_font fuzz_config fuzz_layout fuzz_encoding
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
SAMPLE ?= $(BUILD)/share/pelm/sample.txt

.PHONY: all deps build run test clean fuzz bench

all: build

deps:
	@tools/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@tools/run-sample $(BUILD) $(SAMPLE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPELM_SANITIZE=ON -DPELM_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j$(JOBS)

# Each fuzz target for FUZZ_SECONDS with AddressSanitizer and UndefinedBehaviorSanitizer,
# JOBS workers at a time.
fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	JOBS=$(JOBS) fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Every benchmark in a trained Release build, each figure a ratio to its bound or peer.
bench: deps
	JOBS=$(JOBS) tools/build-release $(BENCH_BUILD) -DPELM_TESTS=OFF -DPELM_BENCH=ON
	bench/run-all $(BENCH_BUILD)

# A Debian package of pelm, built with CPack into $(BUILD)/.
.PHONY: deb
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
