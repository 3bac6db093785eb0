# Two commands do everything on a fresh Debian or Ubuntu machine:
#   make run    build blendgrid and open its window
#   make test   build and run every test, plain and under the sanitizers
# Each installs the Debian packages it needs first (as root or through sudo).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all run test bench screenshot install clean

all: $(BUILD)/release/blendgrid

# Configure and build one tree: $(call build_tree,DIR,EXTRA-FLAGS)
define build_tree
	cmake -S . -B $(1) $(CMAKE_FLAGS) $(2)
	cmake --build $(1) -j $(JOBS)
endef

$(BUILD)/release/blendgrid: FORCE
	scripts/install-deps.sh run
	$(call build_tree,$(BUILD)/release,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLENDGRID_TESTS=OFF -DBLENDGRID_BENCHMARKS=OFF)

run: $(BUILD)/release/blendgrid
	$(BUILD)/release/blendgrid

# The tests open windows and move the pointer: they get an X server of their own.
# The plain tree also builds the benchmarks, so that they keep compiling.
test:
	scripts/install-deps.sh test
	$(call build_tree,$(BUILD)/test,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLENDGRID_BENCHMARKS=ON)
	$(call build_tree,$(BUILD)/asan,-DCMAKE_BUILD_TYPE=Debug -DBLENDGRID_SANITIZE=ON -DBLENDGRID_BENCHMARKS=OFF)
	scripts/with-xvfb.sh sh -c 'ctest --test-dir $(BUILD)/test -j $(JOBS) --output-on-failure && \
	  ctest --test-dir $(BUILD)/asan -j $(JOBS) --output-on-failure'

bench:
	scripts/install-deps.sh bench
	$(call build_tree,$(BUILD)/bench,-DCMAKE_BUILD_TYPE=Release -DBLENDGRID_TESTS=OFF)
	$(BUILD)/bench/bench/blendgrid_bench

# A real screenshot of the window, for the README.
screenshot: $(BUILD)/release/blendgrid
	scripts/install-deps.sh test
	scripts/with-xvfb.sh scripts/screenshot.sh $(BUILD)/release/blendgrid docs/blendgrid-window.png

install: $(BUILD)/release/blendgrid
	cmake --install $(BUILD)/release --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)

FORCE:
