# make run   installs what is missing, builds, opens the window
# make test  installs what is missing, builds, runs every test suite: the main build, the
#            same suite under AddressSanitizer + UndefinedBehaviorSanitizer, short fuzz runs
#            and the Windows build's suites under wine
# make dist-windows  builds the Windows programs and writes dist/: the zip, the installer for
#            the current user and the relink kit (scripts/dist-windows); make test checks them
#            under wine (scripts/test-windows-installer)
# make bench installs the benchmark packages, builds the benchmarks (Release, in build-bench/)
#            and prints ours / baseline ratios against their targets; not part of make test.
#            Pin it to two cores of its own on a shared machine: taskset -c 0,1 make bench
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
# Most tests wait on sockets and timers, so run more of them than there are cores.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 2 + 2 )))
FUZZ_SECONDS ?= 20
# Line tables (-g1) are enough for backtraces, and compile in about three quarters of the time.
BUILD_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
# -O1 is the usual level for sanitizer builds: the checks stay, and it compiles in half the time.
ASAN_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
             -DGETID_SANITIZE=ON

export ASAN_OPTIONS = detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$(CURDIR)/tests/support/asan.supp
export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0

.PHONY: all deps deps-build build run test test-main test-asan test-fuzz test-windows \
        test-windows-window dist-windows test-windows-installer bench clean

all: build

deps-build:
	@scripts/install-deps build

deps:
	@scripts/install-deps build test fuzz windows

build: deps-build
	cmake -S . -B $(BUILD) -G Ninja $(BUILD_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/getid

test: deps
	$(MAKE) test-main
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-windows
	$(MAKE) test-windows-window
	$(MAKE) test-windows-installer

test-main: build
	ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure

test-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja $(ASAN_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -j $(TEST_JOBS) --output-on-failure

test-fuzz:
	@if [ -x scripts/run-fuzz ]; then scripts/run-fuzz $(FUZZ_SECONDS); fi

test-windows:
	@if [ -x scripts/test-windows ]; then scripts/test-windows; fi

# The real getid.exe window under wine on Xvfb, against the Linux fake device, in a private
# network namespace of its own.
test-windows-window: build
	tests/windows/window_end_to_end.sh build-mingw/app/getid.exe $(BUILD)/tools/getid-fake-device

dist-windows:
	scripts/dist-windows

test-windows-installer: dist-windows
	scripts/test-windows-installer dist

# scripts/run-bench installs the bench packages, configures and builds $(BENCH_BUILD) itself.
bench:
	BENCH_BUILD=$(BENCH_BUILD) scripts/run-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) build-fuzz build-mingw dist
