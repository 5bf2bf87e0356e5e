# Front door of the build: every target installs what is missing first,
# and only what it needs (tools/install-deps.sh run, test or fuzz).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CTEST_ARGS ?=
PREFIX     ?= /usr/local

.PHONY: all deps deps-run deps-test deps-fuzz program build run test asan soak fuzz bench install clean

all: build

deps: deps-test
deps-run:
	@tools/install-deps.sh run
deps-test:
	@tools/install-deps.sh test
deps-fuzz:
	@tools/install-deps.sh fuzz
deps-format:
	@tools/install-deps.sh format

# A new tree is configured for the program alone, so that GoogleTest need
# not be there; "build" switches the tests and benchmarks on in the same tree.
$(BUILD)/CMakeCache.txt: | deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRVN_TESTS=OFF -DMRVN_BENCH=OFF >/dev/null

# The program alone: what "run" builds.
program: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target mrvncfg

# Everything: the program, the tests and the benchmarks (the tree is
# configured again only when they are not switched on yet).
build: deps-test
	@grep -qx 'MRVN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null && \
	 grep -qx 'MRVN_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	 cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRVN_TESTS=ON -DMRVN_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Starts the editor on the built-in defaults.
run: program
	$(BUILD)/mrvncfg

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The program into $(PREFIX)/bin and its manual page into
# $(PREFIX)/share/man/man1 (DESTDIR is honoured for packaging).
install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

asan: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMRVN_SANITIZE=ON -DMRVN_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# A million random keys through the whole program under the sanitizers;
# SOAK_SEED repeats a run.
SOAK_KEYS ?= 1000000
SOAK_SEED ?= $(shell date +%s)
soak: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMRVN_SANITIZE=ON -DMRVN_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	$(ASAN_BUILD)/soak --keys $(SOAK_KEYS) --seed $(SOAK_SEED)

# Runs every fuzz target for FUZZ_SECONDS each from its seed corpus; what it
# finds goes to a scratch corpus in the fuzz build, the seeds stay as they are.
fuzz: deps-fuzz
	CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRVN_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tools/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b || exit 1; done
	@echo "== bench/idle_cpu.sh"; bench/idle_cpu.sh $(BUILD)/mrvncfg

# Draws the pictures of the screens in docs/pictures again, from the
# program as it is now; the test screen_pictures fails while one differs.
.PHONY: pictures
pictures: deps-run $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target screen_pictures
	$(BUILD)/screen_pictures docs/pictures

# The C++ sources in the layout of .clang-format, through clang-format 14
# exactly: another version lays some lines out otherwise.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

.PHONY: deps-format format format-check
# Rewrites every file that differs.
format: deps-format
	@[ -n "$(FORMAT_FILES)" ] || { echo "make format: no C++ files tracked by git here" >&2; exit 1; }
	@$(CLANG_FORMAT) -i $(FORMAT_FILES)

# Changes nothing: names the files that differ and fails when there are any.
format-check: deps-format
	@[ -n "$(FORMAT_FILES)" ] || { echo "make format-check: no C++ files tracked by git here" >&2; exit 1; }
	@out=$$($(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES) 2>&1) && exit 0; \
	differ=$$(printf '%s\n' "$$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u); \
	[ -n "$$differ" ] || { printf '%s\n' "$$out" >&2; exit 1; }; \
	echo "Not laid out as .clang-format says ($(CLANG_FORMAT)):"; \
	for f in $$differ; do echo "    $$f"; done; \
	echo "\"make format\" rewrites them (\"$(CLANG_FORMAT) --dry-run FILE\" shows where one differs);"; \
	echo "a table laid out by hand goes between // clang-format off and // clang-format on."; \
	exit 1

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
