# make demo / make test do their own set-up (Debian packages) when needed.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DQUILLPAK_WERROR=ON
endif

.PHONY: all setup configure build test demo bench bench-peer install package sanitize fuzz fuzz-smoke fuzz-long clean

all: build

# Each target installs only its own tier of packages (scripts/setup).
setup:
	@scripts/setup build

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

# Builds the program and its tools, and the tests when their packages are there.
build: setup configure
	@cmake --build $(BUILD) -j $(JOBS)

test:
	@scripts/setup test
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Only the program and the packet builder.
demo: setup configure
	@cmake --build $(BUILD) -j $(JOBS) --target quillpak mkpacket
	@scripts/demo $(BUILD)

bench:
	@scripts/setup bench
	@$(MAKE) --no-print-directory configure
	@scripts/bench $(BUILD)

# Side by side with a peer reader (installs the Debian package multimail
# when it is missing); not part of test or CI.
bench-peer:
	@scripts/setup bench
	@$(MAKE) --no-print-directory configure
	@scripts/bench-peer $(BUILD)

# make install PREFIX=/usr DESTDIR=/tmp/stage: the program, its man page and
# the README under DESTDIR/PREFIX.
PREFIX  ?= /usr/local
DESTDIR ?=

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package (build/quillpak_VERSION_ARCH.deb) of what make install installs.
package:
	@scripts/setup package
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target quillpak
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(BUILD)/quillpak_*.deb

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer; the
# programs the end-to-end tests start are built the same way. Reports go to
# files, so that one from a program whose output no test reads still fails.
SANITIZE_REPORTS = $(CURDIR)/build-asan/sanitizer-reports
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:strict_string_checks=1:detect_stack_use_after_return=1:log_path=$(SANITIZE_REPORTS)/asan \
               UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZE_REPORTS)/ubsan

sanitize:
	@scripts/setup test
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLPAK_SANITIZE=ON -DQUILLPAK_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS)
	@status=0; $(SANITIZE_ENV) ctest --test-dir build-asan --output-on-failure -j $(JOBS) || status=$$?; \
	if [ -n "$$(ls -A $(SANITIZE_REPORTS))" ]; then \
	  for r in $(SANITIZE_REPORTS)/*; do echo "=== $$r"; cat "$$r"; done; \
	  echo "sanitize: the sanitizers reported faults (above)" >&2; exit 1; \
	fi; exit $$status

# libFuzzer targets (clang): fuzz/. fuzz-smoke runs each one briefly on its
# seed corpus (tests/corpus/TARGET): FUZZ_SECONDS or FUZZ_RUNS, whichever
# comes first. fuzz-long runs them all in FUZZ_SECONDS (1200 unless given),
# one after another on FUZZ_WORKERS processes, each until it has made its
# goal of executions (FUZZ_GOAL, FUZZ_LOOP_GOAL) or its share of the time
# left is up.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_RUNS    ?= 200000
FUZZ_WORKERS ?= 8

fuzz:
	@scripts/setup fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLPAK_FUZZ=ON \
	  -DQUILLPAK_TESTS=OFF -DQUILLPAK_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-smoke: fuzz
	@fuzz/smoke $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_RUNS)

fuzz-long: fuzz
	@fuzz/long $(FUZZ_BUILD) $(if $(filter file,$(origin FUZZ_SECONDS)),1200,$(FUZZ_SECONDS)) $(FUZZ_WORKERS)

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)
