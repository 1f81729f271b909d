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
        windows-setup windows windows-i686 windows-test windows-i686-setup windows-i686-test \
        windows-i686-suite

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

# The compiler and what it links, nothing else: the demo needs no test
# program or benchmark.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target zrcomp
	cd examples && ../$(BUILD)/zrcomp demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every comparison runs and judges its goals, whichever misses first.
bench: build
	$(BUILD)/bench/zrbench
	status=0; \
	python3 bench/compile_vs_luac.py $(BUILD)/zrcomp $(BUILD)/bench/zrgensource || status=1; \
	python3 bench/crypto_vs_openssl.py $(BUILD)/bench/zrcryptobench || status=1; \
	python3 bench/wildcard_folder.py $(BUILD)/zrcomp || status=1; \
	exit $$status

# Every benchmark once, briefly, with no timing judged: CI runs it so that a
# benchmark that no longer runs cannot land.
bench-smoke: build
	$(BUILD)/bench/zrbench --benchmark_min_time=0.01
	python3 bench/compile_vs_luac.py $(BUILD)/zrcomp $(BUILD)/bench/zrgensource 1
	python3 bench/crypto_vs_openssl.py --smoke $(BUILD)/bench/zrcryptobench
	python3 bench/wildcard_folder.py $(BUILD)/zrcomp 200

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

# $(call windows-ctest,folder,wine prefix,wine[,environment]): the suite
# under Wine, in a Wine prefix of the build's own; a folder without tests
# fails.
define windows-ctest
	WINEPREFIX=$(2) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" $(4) \
	  sh -c '$(3) wineboot -i >/dev/null 2>&1; cd $(1) && ctest --output-on-failure --no-tests=error -j $(JOBS)'
endef

# The 64-bit programs run under Wine's 64-bit loader (tools/wine64), which
# works whether or not wine32 is installed.
windows-test: windows
	$(call windows-ctest,build-windows,$(WINE_PREFIX),$(CURDIR)/tools/wine64)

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
windows-i686-suite: windows-i686-setup windows-i686
	$(call windows-ctest,build-windows-i686,$(CURDIR)/build-windows-i686/wineprefix,wine,WINEARCH=win32)

# The 32-bit programs and their tests are always built. They run only where
# the host's kernel starts 32-bit programs, which tools/i386_probe.py asks
# before anything is installed for 32-bit; elsewhere the stage says loudly
# that the suite was not run, and leaves the reason in I686_NOT_RUN for the
# CI summary. FORCE_NO_I386=1 takes that path on any host (to test it).
I686_NOT_RUN := build-windows-i686/32-bit-suite-not-run
FORCE_NO_I386 ?=

windows-i686-test: windows-setup
	@rm -f $(I686_NOT_RUN)
	python3 tools/i386_probe.py --self-test
	@if reason=$$(python3 tools/i386_probe.py $(if $(FORCE_NO_I386),--force-refusal,build-windows-i686)); then \
	  $(MAKE) --no-print-directory windows-i686-suite; \
	else \
	  status=$$?; [ $$status -eq 1 ] || exit $$status; \
	  $(MAKE) --no-print-directory windows-i686 || exit $$?; \
	  line='##########################################################################'; \
	  printf '\n%s\n%s\n' "$$line" '###  NOTICE: THE 32-BIT WINDOWS SUITE WAS NOT RUN ON THIS HOST'; \
	  printf '###  Why: %s.\n' "$$reason"; \
	  echo '###  The 32-bit programs and their tests were built, so 32-bit compile faults'; \
	  echo '###  are caught, but no 32-bit program ran: nothing here says they pass.'; \
	  echo '###  Run `make windows-i686-test` on a host that runs 32-bit programs.'; \
	  printf '%s\n\n' "$$line"; \
	  echo "$$reason" > $(I686_NOT_RUN); \
	fi

clean:
	rm -rf build build-asan build-fuzz build-windows build-windows-i686
