# The front door: `make run` and `make test` do all the set-up on a fresh Debian machine.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build test run screenshots clean test-windows bench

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

# The core, its tests and quillow-cli cross-built for 64-bit Windows with
# mingw-w64, the tests run under Wine in a Wine prefix of the build's own.
WIN_BUILD ?= build-windows
WINE_ENV = WINEPREFIX=$(abspath $(WIN_BUILD))/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

test-windows:
	@QUILLOW_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix wine64 wine" scripts/install-deps
	@cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DQUILLOW_BUILD_UI=OFF $(CMAKE_FLAGS) >/dev/null
	@test -f $(WIN_BUILD)/wineprefix/system.reg || $(WINE_ENV) wineboot --init
	@# One Wine server for the whole run, stopped at the end. Wine's own
	@# background programs start with the first command, which therefore
	@# must not hold a pipe of ctest's.
	@$(WINE_ENV) wineserver -w && $(WINE_ENV) wineserver -p >/dev/null 2>&1
	@# Windows shows files whose names begin with "." unless their attributes hide them.
	@$(WINE_ENV) wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
	@cmake --build $(WIN_BUILD) && (cd $(WIN_BUILD) && ctest --output-on-failure -j2); \
		status=$$?; $(WINE_ENV) wineserver -k; exit $$status

# The windows rendered offscreen to PNG files (the README shows main-idle.png).
SCREENSHOTS ?= docs/screenshots
screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/ui/quillow-screenshots $(SCREENSHOTS)

# Times quillow-cli against the floor program; see bench/run-bench. Not run by CI.
bench:
	@QUILLOW_EXTRA_PACKAGES="strace time" scripts/install-deps
	bench/run-bench

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)
