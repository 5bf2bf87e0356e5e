# Front door of the build: every target installs what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CTEST_ARGS ?=
PREFIX     ?= /usr/local

.PHONY: all deps build run test asan soak fuzz bench install clean

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Starts the editor on the built-in defaults.
run: build
	$(BUILD)/mrvncfg

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# The program into $(PREFIX)/bin and its manual page into
# $(PREFIX)/share/man/man1 (DESTDIR is honoured for packaging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMRVN_SANITIZE=ON -DMRVN_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# A million random keys through the whole program under the sanitizers;
# SOAK_SEED repeats a run.
SOAK_KEYS ?= 1000000
SOAK_SEED ?= $(shell date +%s)
soak: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMRVN_SANITIZE=ON -DMRVN_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target soak
	$(ASAN_BUILD)/soak --keys $(SOAK_KEYS) --seed $(SOAK_SEED)

# Runs every fuzz target for FUZZ_SECONDS each from its seed corpus; what it
# finds goes to a scratch corpus in the fuzz build, the seeds stay as they are.
fuzz: deps
	CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRVN_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tools/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b || exit 1; done
	@echo "== bench/idle_cpu.sh"; bench/idle_cpu.sh $(BUILD)/mrvncfg

# Draws the pictures of the screens in docs/pictures again, from the
# program as it is now; the test screen_pictures fails while one differs.
.PHONY: pictures
pictures: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target screen_pictures
	$(BUILD)/screen_pictures docs/pictures

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
