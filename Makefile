# The two commands a newcomer needs:
#   make run    builds GLYPHEX and runs it
#   make test   builds everything and runs every test
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all run test test-sanitize soak bench fuzz clean

all:
	@tools/deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run:
	@tools/deps.sh run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target glyphex fliptx
	$(BUILD)/glyphex $(ARGS)

test:
	@tools/deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests once more, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@tools/deps.sh test
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGLYPHEX_SANITIZE=ON \
	  -DGLYPHEX_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The soak tests with a dump of 100 MB through each loop (make test plays a short one).
soak:
	@tools/deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target glyphex_tests
	GLYPHEX_SOAK_MB=100 $(BUILD)/tests/glyphex_tests --gtest_filter='Soak.*'

# Every benchmark; each checks its own bounds (ratios against a reference in the same run) and
# fails when one is not met.
bench:
	@tools/deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@status=0; for b in $(BUILD)/bench/*_bench; do \
	  echo "== $$b"; $$b || status=1; \
	done; exit $$status

# Every fuzz target for FUZZ_SECONDS seconds each under the sanitizers; fails on a finding.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@tools/deps.sh test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYPHEX_FUZZ=ON \
	  -DGLYPHEX_TESTS=OFF -DGLYPHEX_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tools/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
