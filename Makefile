# The front door: `make run` and `make test` do all the set-up on a fresh Debian machine.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test run screenshots clean bench

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

run: build
	$(BUILD)/ui/quillow

# The windows rendered offscreen to PNG files (the README shows main-idle.png).
SCREENSHOTS ?= docs/screenshots
screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/ui/quillow-screenshots $(SCREENSHOTS)

# Times quillow-cli against the floor program; see bench/run-bench. Not run by CI.
bench:
	@QUILLOW_EXTRA_PACKAGES="strace time" scripts/install-deps
	bench/run-bench

clean:
	rm -rf $(BUILD)
