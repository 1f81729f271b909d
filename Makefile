# Front for the CMake build. `make demo`, `make test` and `make bench` first
# install any missing Debian package from the one list below; the Windows
# part of it is installed only by the windows targets.
PACKAGES := make cmake g++ clang pkg-config zlib1g-dev libpcre2-dev libgtest-dev \
            libbenchmark-dev python3 valgrind openssl xxd binutils lua5.4 libdeflate-dev time \
            clang-format ninja-build
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev \
            wine wine64 dpkg-dev
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# $(call generator,folder): Ninja for a new build folder; one configured
# before keeps the generator it has (CMake refuses to switch).
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: setup configure build demo test bench bench-smoke format-check layer-check asan fuzz clean \
        windows-setup windows windows-i686 windows-test windows-i686-setup windows-i686-test

# $(call install-missing,packages): apt-get install of those not installed.
define install-missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

setup:
	$(call install-missing,$(PACKAGES))
	@# libFuzzer ships in the compiler-runtime package of clang's major version,
	@# which clang only recommends.
	$(call install-missing,libclang-rt-$$(clang -dumpversion | cut -d. -f1)-dev)

configure: setup
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	cd examples && ../$(BUILD)/zrcomp demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/zrbench
	python3 bench/compile_vs_luac.py $(BUILD)/zrcomp $(BUILD)/bench/zrgensource
	python3 bench/crypto_vs_openssl.py $(BUILD)/bench/zrcryptobench

# Every benchmark once, briefly, with no timing judged: CI runs it so that a
# benchmark that no longer runs cannot land.
bench-smoke: build
	$(BUILD)/bench/zrbench --benchmark_min_time=0.01
	python3 bench/compile_vs_luac.py $(BUILD)/zrcomp $(BUILD)/bench/zrgensource 1
	python3 bench/crypto_vs_openssl.py --smoke $(BUILD)/bench/zrcryptobench

# Every C++ source as the project's clang-format settings write it.
SOURCE_DIRS := bench compiler crypto files fuzz platform runtime tests tools
format-check: setup
	find $(SOURCE_DIRS) -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

# The include lines against the layering (platform < runtime < crypto <
# files < compiler < tools; OS headers in platform/ only), after the
# checker's own test.
layer-check: setup
	python3 tools/check_layers.py --self-test
	python3 tools/check_layers.py

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DZR_SANITIZE=ON -DZR_BENCH=OFF $(CMAKE_FLAGS)"

# The libFuzzer targets of fuzz/, built with clang, each run for
# FUZZ_SECONDS from its seed corpus; a crash fails. A target runs on one
# core, so JOBS of them run side by side, each for its full time.
FUZZ_SECONDS ?= 60
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(call generator,build-fuzz) -DZR_FUZZ=ON -DZR_TESTS=OFF \
	  -DZR_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	ls build-fuzz/fuzz/fuzz_* | xargs -n 1 -P $(JOBS) sh fuzz/run_target.sh $(FUZZ_SECONDS) build-fuzz

# Windows: a cross build with mingw-w64 into build-windows/ (x86-64) and
# build-windows-i686/, tested under Wine. The libraries Debian has no mingw
# package of are built from Debian's source packages into build-windows/deps.
WINDOWS_DEPS := $(CURDIR)/build-windows/deps
WINE_PREFIX := $(CURDIR)/build-windows/wineprefix

windows-setup: setup
	$(call install-missing,$(WINDOWS_PACKAGES))
	tools/windows_deps.sh $(WINDOWS_DEPS) x86_64-w64-mingw32 i686-w64-mingw32

# $(call windows-build,folder,triplet[,cmake flags])
define windows-build
	cmake -S . -B $(1) $(call generator,$(1)) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$(2).cmake -DZR_WINDOWS_DEPS=$(WINDOWS_DEPS) \
	  -DZR_BENCH=OFF $(3) $(CMAKE_FLAGS)
	cmake --build $(1) -j $(JOBS)
endef

windows: windows-setup
	$(call windows-build,build-windows,x86_64-w64-mingw32)

# The 32-bit programs and their tests.
windows-i686: windows-setup
	$(call windows-build,build-windows-i686,i686-w64-mingw32,-DZR_TESTS=ON)

# $(call windows-ctest,folder,wine prefix[,environment]): the suite under
# Wine, in a Wine prefix of the build's own; a folder without tests fails.
define windows-ctest
	WINEPREFIX=$(2) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" $(3) \
	  sh -c 'wineboot -i >/dev/null 2>&1; cd $(1) && ctest --output-on-failure --no-tests=error -j $(JOBS)'
endef

windows-test: windows
	$(call windows-ctest,build-windows,$(WINE_PREFIX))

# 32-bit programs run under Wine's 32-bit loader: Debian's wine32, of the
# i386 architecture, which is added first when missing. Without it Wine
# starts no 32-bit program and yet exits 0; the suite's probe fails then.
windows-i686-setup: windows-setup
	@if ! dpkg --print-foreign-architectures | grep -qx i386; then \
	  echo "Adding the i386 architecture (for wine32)"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO dpkg --add-architecture i386; \
	fi
	$(call install-missing,wine32:i386)

# A 32-bit Wine prefix: the programs see the system a 32-bit Windows has.
windows-i686-test: windows-i686-setup windows-i686
	$(call windows-ctest,build-windows-i686,$(CURDIR)/build-windows-i686/wineprefix,WINEARCH=win32)

clean:
	rm -rf build build-asan build-fuzz build-windows build-windows-i686
