# The two commands a fresh machine needs: `make demo` and `make test`. Each
# installs what is missing and builds first.
BUILD ?= build
SAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?= -DTARVEX_WERROR=ON
FUZZ_SECONDS ?= 60

WIN_BUILD ?= build-windows

.PHONY: all setup build demo test sanitize fuzz bench picture clean windows test-windows test-debian13

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja: CMakeLists.txt | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

demo: build
	$(BUILD)/tarvexnet-cli -o $(BUILD)/demo.tnl --log $(BUILD)/demo.log examples/demo.json; \
	  status=$$?; echo "netlist written to $(BUILD)/demo.tnl (exit $$status):"; cat $(BUILD)/demo.tnl; echo; \
	  [ $$status -le 1 ]

# The suite, the same README commands and suite in a minimal Debian 13 root,
# the Windows suite under wine, a short fuzzing run, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer: a finding fails.
test: build
	cd $(BUILD) && ctest --output-on-failure
	$(MAKE) --no-print-directory test-debian13
	$(MAKE) --no-print-directory test-windows
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)
	$(MAKE) --no-print-directory sanitize

# `make demo` and the suite in a minimal Debian 13 (trixie) root made with
# debootstrap and kept in $(BUILD)/debian13-root (see tests/debian/run.sh and
# scripts/debian-root.sh). It needs root; TARVEX_DEBIAN_ROOTS=skip skips it.
test-debian13: setup
	bash tests/debian/run.sh trixie $(BUILD)/debian13-root

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang as the fuzzers are: GCC 14 (Debian 13) refuses Abseil's headers
# under -fsanitize=undefined.
# A folder set up with another compiler starts again: CMake, told of a new
# compiler, would drop the other settings given here with the old cache.
sanitize: setup
	@if [ -f $(SAN_BUILD)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$$' $(SAN_BUILD)/CMakeCache.txt; then \
	  echo "sanitize: $(SAN_BUILD) was set up with another compiler; setting it up again with clang"; \
	  rm -rf $(SAN_BUILD)/CMakeCache.txt $(SAN_BUILD)/CMakeFiles; \
	fi
	cmake -S . -B $(SAN_BUILD) -G Ninja $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DTARVEX_SANITIZE=ON
	cmake --build $(SAN_BUILD)
	cd $(SAN_BUILD) && ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure

# The five fuzzers (clang's libFuzzer), FUZZ_SECONDS each: a design through
# a whole run, the two KiCad XML readers against each other, a KiCad project
# file behind --rules, two netlists through diff's reader and comparison,
# and a JSON design read in windows against the same file read whole.
# Seeds come from the golden cases, the examples and tests/data/kicad; a
# crashing input lands in $(FUZZ_BUILD)/artifacts, named after its fuzzer.
FUZZERS = design xml_readers project netlist_diff json_windows

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja $(CMAKE_FLAGS) -DTARVEX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target $(FUZZERS:%=%_fuzzer)
	bash tests/fuzz/make_corpus.sh $(FUZZ_BUILD)/seeds
	mkdir -p $(FUZZ_BUILD)/artifacts
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f; \
	  echo "fuzzing: $$f, $(FUZZ_SECONDS) s"; \
	  ( cd $(FUZZ_BUILD) && ./$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) -close_fd_mask=2 -max_len=16384 \
	      -timeout=10 -dict=../tests/fuzz/$$f.dict -artifact_prefix=artifacts/$$f- -print_final_stats=1 \
	      corpus/$$f seeds/$$f ) || exit 1; \
	done

# Speed and memory on large generated designs (see README).
bench: build
	python3 bench/bench.py $(BUILD)

# The pictures of the dialog, the About box and the Session Log window in the
# README, drawn by the program itself without a display.
picture: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/tarvexnet-snapshot docs/dialog.png docs/about.png docs/session_log.png

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)

# The command-line tool for 64-bit Windows, cross-built with MinGW-w64 from
# Debian's packages and the dependencies' Debian source packages:
# $(WIN_BUILD)/tarvexnet-cli.exe, zorvik.dll and the zip of both with the
# README and the licence.
windows:
	@bash scripts/windows-setup.sh $(WIN_BUILD)/deps
	cmake -S . -B $(WIN_BUILD) -G Ninja $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTARVEX_WINDOWS_DEPS=$(CURDIR)/$(WIN_BUILD)/deps \
	  -DTARVEX_LINUX_BUILD=$(CURDIR)/$(BUILD)
	cmake --build $(WIN_BUILD)

# The Windows suite under wine, with one wine server kept for the whole run;
# it compares with the Linux build's bytes and messages.
test-windows: build windows
	bash tests/windows/run_ctest.sh $(WIN_BUILD)

# Installing (see packaging/ and docs/install.md): `make install` puts the
# programs, their library, manual pages, desktop entry and bash completion
# under PREFIX; DESTDIR stages them elsewhere. `make deb` builds the Debian
# package $(BUILD)/tarvexnet_VERSION_amd64.deb.
PREFIX ?= /usr/local
.PHONY: install deb

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb: build
	cd $(BUILD) && cpack -G DEB
