# The front door: `make run` and `make test` do all the set-up on a fresh Debian machine.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
SHELL := /bin/bash
# A pipeline fails when any of its commands fails (the test runs below).
.SHELLFLAGS := -o pipefail -c

# Each configure and build says in one line what it does; its output goes to a
# log in the build folder and is shown in full only when it fails.
STEP = scripts/step
# ctest -j prints a "Start" line besides each result: only the results stay,
# one line per test program, and a failing program's output in full.
# The tests run with a temporary folder of their own, which must be empty
# again at the end (scripts/no-temp-left).
CTEST = $(abspath scripts/no-temp-left) ctest --output-on-failure -j2 | \
	{ grep --line-buffered -vE '^ +Start +[0-9]+: ' || true; }

.PHONY: deps test-deps configure build test run screenshots clean test-windows bench

# What building and running the programs needs; the tests' tools come with
# test-deps.
deps:
	@scripts/install-deps
test-deps:
	@scripts/install-deps --tests

configure: test-deps
	@$(STEP) "Configuring $(BUILD)/" $(BUILD)/configure.log cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) \
		-DQUILLOW_BUILD_TESTS=ON

build: configure
	@$(STEP) "Building everything in $(BUILD)/: programs, tests, tools" $(BUILD)/build.log cmake --build $(BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen $(CTEST)
	@$(MAKE) --no-print-directory test-sanitized

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
# the first report of either stops the test program.
.PHONY: test-sanitized fuzz
SAN_BUILD ?= build-san
SAN_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitized: test-deps
	@$(STEP) "Configuring $(SAN_BUILD)/: the core under AddressSanitizer and UBSan" $(SAN_BUILD)/configure.log \
		cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLOW_SANITIZE=ON -DQUILLOW_BUILD_UI=OFF
	@$(STEP) "Building $(SAN_BUILD)/" $(SAN_BUILD)/build.log cmake --build $(SAN_BUILD)
	@cd $(SAN_BUILD) && $(SAN_ENV) $(CTEST)

# libFuzzer targets (clang), each run for FUZZ_SECONDS on top of fuzz/corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@QUILLOW_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" scripts/install-deps
	@CC=clang-14 CXX=clang++-14 $(STEP) "Configuring $(FUZZ_BUILD)/: the fuzz targets (clang)" $(FUZZ_BUILD)/configure.log \
		cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQUILLOW_FUZZ=ON -DQUILLOW_BUILD_UI=OFF -DQUILLOW_BUILD_TESTS=OFF
	@$(STEP) "Building $(FUZZ_BUILD)/" $(FUZZ_BUILD)/build.log cmake --build $(FUZZ_BUILD)
	$(SAN_ENV) fuzz/run-fuzzers $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

# Only the program and what it links; the tests and their tools wait for
# `make test`. A build folder that `make test` configured keeps its tests.
run: deps
	@$(STEP) "Configuring $(BUILD)/" $(BUILD)/configure.log cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) \
		$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUILLOW_BUILD_TESTS=OFF)
	@$(STEP) "Building the program in $(BUILD)/" $(BUILD)/build-program.log cmake --build $(BUILD) --target quillow
	$(BUILD)/ui/qt/quillow

SCREENSHOTS ?= docs/screenshots

# The core, its tests, quillow-cli and the native window (quillow.exe)
# cross-built for 64-bit Windows with mingw-w64; the tests run under Wine in a
# Wine prefix of the build's own, on a virtual display of their own.
WIN_BUILD ?= build-windows
WINE_ENV = WINEPREFIX=$(abspath $(WIN_BUILD))/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WITH_DISPLAY = ui/windows/tools/with-display
WIN_PACKAGES = g++-mingw-w64-x86-64-posix wine64 wine fonts-wine xvfb x11-apps zip imagemagick

.PHONY: windows dist-windows screenshots-windows windows-configure windows-prefix
windows-configure:
	@QUILLOW_EXTRA_PACKAGES="$(WIN_PACKAGES)" scripts/install-deps --tests
	@$(STEP) "Configuring $(WIN_BUILD)/: the core, quillow-cli and the window for Windows" $(WIN_BUILD)/configure.log \
		cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DQUILLOW_BUILD_UI=OFF $(CMAKE_FLAGS)

# quillow.exe (the window) and quillow-cli.exe.
windows: windows-configure
	@$(STEP) "Building quillow.exe and quillow-cli.exe in $(WIN_BUILD)/" $(WIN_BUILD)/build-programs.log \
		cmake --build $(WIN_BUILD) --target quillow-win quillow-cli

# The prefix: Tahoma for the window (Debian's fonts-wine), a virtual desktop
# (windows with frames and no waiting on an X window manager), and files
# whose names begin with "." shown as Windows shows them.
windows-prefix: windows-configure
	@test -f $(WIN_BUILD)/wineprefix/system.reg || $(WINE_ENV) wineboot --init
	@cp -u /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
		$(WIN_BUILD)/wineprefix/drive_c/windows/Fonts/
	@$(WINE_ENV) wineserver -w

test-windows: windows-prefix
	@$(STEP) "Building $(WIN_BUILD)/" $(WIN_BUILD)/build.log cmake --build $(WIN_BUILD)
	@# One Wine server for the whole run, stopped at the end. Wine's own
	@# background programs start with the first command, which therefore
	@# must not hold a pipe of ctest's.
	@$(WITH_DISPLAY) sh -c '$(WINE_ENV) wineserver -p >/dev/null 2>&1; \
		$(WINE_ENV) wine reg add "HKCU\\Software\\Wine" /v ShowDotFiles /d Y /f >/dev/null 2>&1; \
		$(WINE_ENV) wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1; \
		$(WINE_ENV) wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 1024x768 /f >/dev/null 2>&1; \
		cd $(WIN_BUILD) && $(WINE_ENV) $(abspath scripts/no-temp-left) \
			--in wineprefix/drive_c/users/$$(id -un)/Temp ctest --output-on-failure -j2; \
		status=$$?; $(WINE_ENV) wineserver -k; exit $$status'

# quillow-1.1-win64.zip: both programs without their debugging information
# and a short readme in Russian.
WIN_DIST = $(WIN_BUILD)/dist/quillow-1.1-win64
dist-windows: windows
	@rm -rf $(WIN_DIST) $(WIN_BUILD)/quillow-1.1-win64.zip
	@mkdir -p $(WIN_DIST)
	x86_64-w64-mingw32-strip -o $(WIN_DIST)/quillow.exe $(WIN_BUILD)/ui/windows/quillow.exe
	x86_64-w64-mingw32-strip -o $(WIN_DIST)/quillow-cli.exe $(WIN_BUILD)/cli/quillow-cli.exe
	@sed 's/$$/\r/' ui/windows/readme-ru.txt > $(WIN_DIST)/readme.txt
	cd $(WIN_BUILD)/dist && zip -q -r ../quillow-1.1-win64.zip quillow-1.1-win64
	@ls -l $(WIN_BUILD)/quillow-1.1-win64.zip

# The window under Wine, captured from the virtual display into
# docs/screenshots/windows-*.png.
screenshots-windows: windows-prefix
	@cmake --build $(WIN_BUILD) --target quillow-win-screenshots
	@mkdir -p $(SCREENSHOTS)
	@$(WITH_DISPLAY) sh -c '$(WINE_ENV) wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1; \
		$(WINE_ENV) wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 1024x768 /f >/dev/null 2>&1; \
		$(WINE_ENV) wine $(WIN_BUILD)/ui/windows/quillow-win-screenshots.exe $(WIN_BUILD)/shots; \
		status=$$?; $(WINE_ENV) wineserver -k; exit $$status'
	@for f in main-idle main-after-run main-nothing-matches extension-list question failure-box report; do \
		convert $(WIN_BUILD)/shots/windows-$$f.bmp $(SCREENSHOTS)/windows-$$f.png; done
	@ls $(SCREENSHOTS)/windows-*.png

# The windows rendered offscreen to PNG files (the README shows main-idle.png).
screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/ui/qt/quillow-screenshots $(SCREENSHOTS)

# Times quillow-cli against the floor program; see bench/run-bench. Not run by CI.
bench:
	@QUILLOW_EXTRA_PACKAGES="strace time liburing-dev xvfb libxdamage-dev" scripts/install-deps
	bench/run-bench
	bench/run-format-bench

# Installing: a Release build of the programs alone, stripped on the way in.
# `make install PREFIX=~/.local`; DESTDIR is honoured.
.PHONY: release install deb
RELEASE_BUILD ?= build-release
PREFIX ?= /usr/local
# Where docs/screenshots is published, for the AppStream metainfo; none by default.
SCREENSHOTS_URL ?=
release: deps
	@$(STEP) "Configuring $(RELEASE_BUILD)/: Release, programs only" $(RELEASE_BUILD)/configure.log \
		cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DQUILLOW_BUILD_TESTS=OFF -DQUILLOW_BUILD_BENCH=OFF -DQUILLOW_STATIC_CLI=ON \
		-DQUILLOW_SCREENSHOTS_URL=$(SCREENSHOTS_URL)
	@$(STEP) "Building $(RELEASE_BUILD)/" $(RELEASE_BUILD)/build.log cmake --build $(RELEASE_BUILD)

install: release
	cmake --install $(RELEASE_BUILD) --strip --prefix $(PREFIX)

# The Debian packages quillow and quillow-cli, packed from the release build
# (built or brought up to date first) and checked by the validators and
# lintian: only the packages and real problems are printed.
# `make deb-install-check` also installs, runs and removes them.
.PHONY: deb-install-check
deb: release
	@QUILLOW_EXTRA_PACKAGES="dpkg-dev file lintian desktop-file-utils appstream" scripts/install-deps
	@rm -f $(RELEASE_BUILD)/package/*.deb
	@cpack --config $(RELEASE_BUILD)/CPackConfig.cmake >$(RELEASE_BUILD)/cpack.log 2>&1 || \
		{ cat $(RELEASE_BUILD)/cpack.log; exit 1; }
	@# quillow-cli carries ICU's code and the C++ runtime linked in.
	@scripts/mark-static-deb $(RELEASE_BUILD)/package/quillow-cli_*.deb \
		"$$(sed -n 's/^QUILLOW_ICUUC_STATIC:FILEPATH=//p' $(RELEASE_BUILD)/CMakeCache.txt)" \
		"$$($(CXX) -print-file-name=libstdc++.a)"
	@scripts/check-debs $(RELEASE_BUILD)

# Only failures of the release build are shown when it serves the packages.
deb: export STEP_QUIET := 1

deb-install-check: deb
	@scripts/check-debs --install $(RELEASE_BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(RELEASE_BUILD)
