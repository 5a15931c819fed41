# The two commands a newcomer needs:
#   make run    installs the packages that are missing, builds GLYPHEX and runs it in run/
#   make test   installs the packages that are missing, builds everything and runs every test
# make alone builds and only names missing packages; make deps installs them.
# Each build folder is configured once from its preset in CMakePresets.json. CI (.ci/run) sets
# GLYPHEX_CI=1, which picks the presets that treat warnings as errors.
JOBS ?= $(shell nproc)
ARGS ?=
RUN_DIR ?= run
FUZZ_SECONDS ?= 60
DEPS_FOR ?= test

ifdef GLYPHEX_CI
PRESET := ci
CI := -ci
else
PRESET := default
CI :=
endif
BUILD := build$(CI)
ASAN_BUILD := build-asan$(CI)
FUZZ_BUILD := build-fuzz$(CI)

PREFIX ?= /usr/local

.PHONY: all deps run test test-sanitize soak bench fuzz format format-check install uninstall clean

all: DEPS_FOR := --check build
all: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The Debian packages of the build, the front ends and the tests (tools/deps.sh says which).
deps:
	@tools/deps.sh $(DEPS_FOR)

$(BUILD)/CMakeCache.txt: CMakePresets.json | deps
	@echo "configuring $(BUILD)/ (cmake --preset $(PRESET))"
	@log=$$(cmake --preset $(PRESET) 2>&1) || { printf '%s\n' "$$log"; exit 1; }; \
	  printf '%s\n' "$$log" | grep -i 'not found\|warning' || true
$(ASAN_BUILD)/CMakeCache.txt: CMakePresets.json | deps
	cmake --preset sanitize$(CI)
$(FUZZ_BUILD)/CMakeCache.txt: CMakePresets.json | deps
	cmake --preset fuzz$(CI)

# GLYPHEX runs in run/ (git ignores it): its screens, captures, configuration and screenshots
# land there.
# It says only what the user needs: the build's whole output shows when the build fails.
run: DEPS_FOR := run
run: deps $(BUILD)/CMakeCache.txt
	@echo "building GLYPHEX and FLIPTX in $(BUILD)/ (the first build takes a few minutes)"
	@log=$$(cmake --build $(BUILD) -j $(JOBS) --target glyphex fliptx -- --no-print-directory 2>&1) || \
	  { printf '%s\n' "$$log"; echo "the build failed (its output is above)"; exit 1; }
	@mkdir -p $(RUN_DIR)
	@echo "running $(BUILD)/glyphex $(ARGS) in $(RUN_DIR)/"
	@cd $(RUN_DIR) && $(CURDIR)/$(BUILD)/glyphex $(ARGS)

# The programs and the tests, with the benchmarks' measuring module's own test (the
# benchmarks are built by make bench).
test: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target glyphex_tests paired_test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests once more, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The soak tests with a dump of 100 MB through each loop (make test plays a short one).
soak: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target glyphex_tests
	GLYPHEX_SOAK_MB=100 $(BUILD)/tests/glyphex_tests --gtest_filter='Soak.*'

# Every benchmark; each checks its own bounds (ratios against a reference in the same run) and
# fails when one is not met.
bench: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	@logs=$$(mktemp -d); failed=""; for b in $(BUILD)/bench/*_bench; do \
	  n=$$(basename $$b); echo "== $$b"; \
	  { $$b; echo $$? > $$logs/$$n.rc; } 2>&1 | tee $$logs/$$n; \
	  [ "$$(cat $$logs/$$n.rc)" = 0 ] || failed="$$failed $$n"; \
	done; \
	for n in $$failed; do echo "== $$n missed a bound; the end of its output:"; \
	  grep -v '^\[ *\(RUN\|OK\) *\]' $$logs/$$n | tail -n 20; done; \
	rm -rf $$logs; \
	if [ -n "$$failed" ]; then echo "benchmarks that missed a bound:$$failed"; exit 1; fi; \
	echo "every benchmark within its bounds"

# Every fuzz target for FUZZ_SECONDS seconds each under the sanitizers; fails on a finding.
fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tools/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The sources against .clang-format: format-check names the files that differ, format fixes them.
format-check: deps
	@tools/check_format.sh
format:
	@tools/check_format.sh --fix

# glyphex and fliptx in PREFIX/bin, glyphex's modules (window, terminal, SSH) in
# PREFIX/lib/glyphex, their manual pages in PREFIX/share/man/man1, the README and docs/ in
# PREFIX/share/doc/glyphex (DESTDIR is honoured). The files installed are listed in
# the build folder's install_manifest.txt, which make uninstall removes.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	@while read -r f || [ -n "$$f" ]; do rm -fv "$(DESTDIR)$$f"; done < $(BUILD)/install_manifest.txt
	@rm -f $(BUILD)/install_manifest.txt

clean:
	rm -rf build build-ci build-asan build-asan-ci build-fuzz build-fuzz-ci
