# The front door: `make run` and `make test` do all the set-up on a fresh Debian machine.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test run screenshots clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
	@$(MAKE) --no-print-directory test-sanitized

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
# the first report of either stops the test program.
.PHONY: test-sanitized fuzz
SAN_BUILD ?= build-san
SAN_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitized: deps
	@cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLOW_SANITIZE=ON -DQUILLOW_BUILD_UI=OFF >/dev/null
	@cmake --build $(SAN_BUILD)
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j2

# libFuzzer targets (clang), each run for FUZZ_SECONDS on top of fuzz/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@QUILLOW_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" scripts/install-deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQUILLOW_FUZZ=ON -DQUILLOW_BUILD_UI=OFF -DQUILLOW_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD)
	$(SAN_ENV) fuzz/run-fuzzers $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

run: build
	$(BUILD)/ui/quillow

# The windows rendered offscreen to PNG files (the README shows main-idle.png).
SCREENSHOTS ?= docs/screenshots
screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/ui/quillow-screenshots $(SCREENSHOTS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
