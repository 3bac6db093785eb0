# Two commands do everything on a fresh Debian or Ubuntu machine:
#   make run    build blendgrid and open its window; where no display answers,
#               write the report and blendgrid.png instead
#   make test   build and run every test, plain and under the sanitizers
# Each installs the Debian packages it needs first (as root or through sudo).

# Recipes use bash's arrays.
SHELL = /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

RELEASE = $(BUILD)/release
# The platform of make cross and make test-cross: a Debian architecture of
# platforms/platforms.txt.
ARCH ?=
CROSS_FLAGS = --toolchain platforms/toolchain.cmake -DBLENDGRID_ARCH=$(ARCH) -DBLENDGRID_SYSROOT=$$(platforms/sysroot.sh $(ARCH))

.PHONY: all release run compare samples baselines pictures cross test-cross s390x test test-s390x clean-sysroots bench fuzz screenshot page-screenshots report-image package install clean

all: release

# Configure and build one tree, or the targets named of it:
# $(call build_tree,DIR,EXTRA-FLAGS[,TARGET...])
define build_tree
	cmake -S . -B $(1) $(CMAKE_FLAGS) $(2)
	cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3))
endef

release:
	scripts/install-deps.sh run
	$(call build_tree,$(RELEASE),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLENDGRID_TESTS=OFF -DBLENDGRID_BENCHMARKS=OFF)

# The window where a display answers. Where none does, the window program
# says so in one line and exits 3, and the report and blendgrid.png stand in
# for the window. Any other failure of the window (exit status 1) fails make
# run. Pairs that differ (the report's exit status 1) are the report's
# finding, not an error.
run: release
	@status=0; $(RELEASE)/blendgrid || status=$$?; \
	if [ $$status -eq 3 ]; then \
	  status=0; $(RELEASE)/blendgrid-report --image blendgrid.png || status=$$?; \
	  [ $$status -le 1 ] || exit $$status; \
	  echo; echo "No display answered, so no window: the image is in $(CURDIR)/blendgrid.png"; \
	else \
	  exit $$status; \
	fi

# The twin report and the sweep on every platform of platforms/platforms.txt
# that can be reached, each with both SDL 1.2 implementations and with the
# classic SDL's vector blitters turned off; then a matrix of the platforms
# compared case by case (blendgrid-report --matrix), kept in
# $(BUILD)/compare as text and JSON, with every run behind it. What the
# script needs (jq on PATH) is checked before the
# cross builds. A platform whose cross build cannot be made, or whose
# programs cannot run here (its emulator is not on PATH, or its report does
# not even print its version), is skipped with one line that says why, and
# the rest go on. The previous matrix and runs stay until a new set is
# complete, and then the new one takes their place.
compare: release
	scripts/install-deps.sh compare
	@scripts/compare.sh --check
	@host=$$(dpkg --print-architecture); reached=(); \
	for arch in $$(platforms/platform.sh --list); do \
	  [ "$$arch" != "$$host" ] || continue; \
	  log=$(BUILD)/cross-$$arch.log; \
	  if $(MAKE) --no-print-directory cross ARCH=$$arch >$$log 2>&1; then \
	    reached+=(--platform "$$arch=$(BUILD)/$$arch/blendgrid-report"); \
	  else \
	    echo "$$arch skipped: its cross build could not be made: $$(grep -v '^make' $$log | tail -1); see $$log"; \
	  fi; \
	done; \
	scripts/compare.sh --out $(BUILD)/compare "$${reached[@]}" $(RELEASE)/blendgrid-report

# The same, each output in a file under docs/, for the pages there to link.
samples: release
	scripts/install-deps.sh compare
	scripts/compare.sh --samples docs $(RELEASE)/blendgrid-report

# This machine's runs, twin report and sweep on each implementation, as
# the stored runs that ship for blendgrid-report --against.
baselines: release
	scripts/install-deps.sh compare
	scripts/baselines.sh $(RELEASE)/blendgrid-report baselines

# The pictures of the differences, twins and sweep, for each implementation.
pictures: release
	scripts/install-deps.sh compare
	scripts/compare.sh --pictures docs $(RELEASE)/blendgrid-report

# The tests open windows and move the pointer: they get an X server of their own.
# The plain tree also builds the benchmarks, so that they keep compiling.
test:
	scripts/install-deps.sh test
	$(call build_tree,$(BUILD)/test,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLENDGRID_BENCHMARKS=ON)
	$(call build_tree,$(BUILD)/asan,-DCMAKE_BUILD_TYPE=Debug -DBLENDGRID_SANITIZE=ON -DBLENDGRID_BENCHMARKS=OFF)
	scripts/with-xvfb.sh sh -c 'ctest --test-dir $(BUILD)/test -j $(JOBS) --output-on-failure && \
	  ctest --test-dir $(BUILD)/asan -j $(JOBS) --output-on-failure'

# Both programs, and make compare's blendgrid-simd-off.so, for another
# platform, ARCH=amd64|i386|armel|armhf|arm64|ppc64el|mips64el|s390x, in
# $(BUILD)/ARCH, against the sysroot that platforms/sysroot.sh makes for it
# once (480 to 650 MB, under ~/.cache/blendgrid). They run as its row of
# platforms/platforms.txt says: platforms/run-on.sh ARCH SYSROOT PROGRAM.
# Both that and test-cross check ARCH, then install the packages and make
# the sysroot. ARCH is checked as the recipe's environment has it, not
# written into the command, and must be the first field of a row, whole;
# anything else (empty, "--list", "-x", "a b", part of a name) stops here in
# one line, before any package is named. Past that line $(ARCH) is a name of
# the table.
define cross_prerequisites
	@error=$$(platforms/platform.sh -- "$${ARCH:-}" 2>&1 >/dev/null) || { echo "make $@: ARCH: $${error#platform.sh: }" >&2; exit 2; }
	scripts/install-deps.sh cross-$(ARCH)
	platforms/sysroot.sh $(ARCH) >/dev/null
endef
cross:
	$(cross_prerequisites)
	$(call build_tree,$(BUILD)/$(ARCH),$(CROSS_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLENDGRID_TESTS=OFF -DBLENDGRID_BENCHMARKS=OFF)

# The tests that do not need an X server or build the package, on another
# platform, ARCH= as for make cross, in $(BUILD)/test-ARCH.
test-cross:
	$(cross_prerequisites)
	$(call build_tree,$(BUILD)/test-$(ARCH),$(CROSS_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLENDGRID_BENCHMARKS=OFF)
	ctest --test-dir $(BUILD)/test-$(ARCH) -j $(JOBS) --output-on-failure

# s390x is the big-endian platform that CI runs.
s390x:
	$(MAKE) --no-print-directory cross ARCH=s390x
test-s390x:
	$(MAKE) --no-print-directory test-cross ARCH=s390x

# Every platform's sysroot, made by make cross, test-cross or compare.
clean-sysroots:
	platforms/sysroot.sh --remove

# Every benchmark on each SDL 1.2 implementation installed: the mean, median
# and spread of 5 runs of each. Then the whole sweep against its floor, the
# same draws and blits with nothing measured (bench/floor_ratio.sh), in
# instructions: onto one destination, or onto every one with
# BENCH_FLOOR_DESTINATION= (about half an hour on each implementation
# under callgrind).
BENCH_FLAGS ?= --benchmark_repetitions=5 --benchmark_display_aggregates_only=true
BENCH_FLOOR_DESTINATION ?= XRGB8888
bench:
	scripts/install-deps.sh bench
	$(call build_tree,$(BUILD)/bench,-DCMAKE_BUILD_TYPE=Release -DBLENDGRID_TESTS=OFF)
	@echo "=== classic SDL 1.2"
	$(BUILD)/bench/bench/blendgrid_bench $(BENCH_FLAGS)
	@dir=$$(platforms/sdl12-compat.sh) || exit; \
	if [ -n "$$dir" ]; then \
	  echo "=== SDL2-based SDL 1.2 ($$dir)"; \
	  LD_LIBRARY_PATH="$$dir" $(BUILD)/bench/bench/blendgrid_bench $(BENCH_FLAGS); \
	fi
	bench/floor_ratio.sh $(BUILD)/bench $(BENCH_FLOOR_DESTINATION)

# The stored run reader under libFuzzer, ASan and UBSan for FUZZ_SECONDS in
# FUZZ_JOBS processes; what it finds stays in $(BUILD)/fuzz/artifacts. A
# Debug build keeps simdjson's assertions; BLENDGRID_FUZZ builds it at -O1.
# Only the fuzzer is built of that tree. The two numbers are checked as the
# recipe's environment has them, not written into a command, before
# anything is installed or built: each a whole number (of seconds up to a
# day, of processes), or one line says what is wrong.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= $(JOBS)
export FUZZ_SECONDS FUZZ_JOBS
fuzz:
	@error=$$(fuzz/run.sh --check "$$FUZZ_SECONDS" "$$FUZZ_JOBS" 2>&1) || { echo "make $@: FUZZ_$${error#run.sh: }" >&2; exit 2; }
	scripts/install-deps.sh fuzz
	$(call build_tree,$(BUILD)/fuzz,-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DBLENDGRID_SANITIZE=ON -DBLENDGRID_FUZZ=ON -DBLENDGRID_TESTS=OFF -DBLENDGRID_BENCHMARKS=OFF,stored_run_fuzz)
	fuzz/run.sh $(BUILD)/fuzz/fuzz/stored_run_fuzz "$$FUZZ_SECONDS" "$$FUZZ_JOBS" $(BUILD)/fuzz

# A real screenshot of the window, for the README and docs/.
screenshot: release
	scripts/install-deps.sh test
	scripts/with-xvfb.sh scripts/screenshot.sh $(RELEASE)/blendgrid docs/blendgrid-window.png

# The matrix's page and a comparison's, of the shipped baselines, as
# headless chromium shows them, for docs/.
page-screenshots: release
	scripts/install-deps.sh test
	/usr/bin/python3 scripts/page-screenshots.py $(RELEASE)/blendgrid-report docs

# The image that blendgrid-report writes, for docs/.
report-image: release
	$(RELEASE)/blendgrid-report --image docs/blendgrid.png >/dev/null || [ $$? -eq 1 ]

# The Debian package of both programs and their manual pages.
package: release
	scripts/install-deps.sh package
	cd $(RELEASE) && cpack -G DEB

install: release
	cmake --install $(RELEASE) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
