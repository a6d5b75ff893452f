# The two commands a fresh machine needs: `make demo` and `make test`. Each
# installs what is missing and builds first.
BUILD ?= build
CMAKE_FLAGS ?= -DTARVEX_WERROR=ON

.PHONY: all setup build demo test bench picture clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja: CMakeLists.txt | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

demo: build
	$(BUILD)/tarvexnet-cli -o $(BUILD)/demo.net --log $(BUILD)/demo.log examples/demo.json; \
	  status=$$?; echo "netlist written to $(BUILD)/demo.net (exit $$status):"; cat $(BUILD)/demo.net; echo; \
	  [ $$status -le 1 ]

test: build
	cd $(BUILD) && ctest --output-on-failure

# Speed and memory on large generated designs (see README).
bench: build
	python3 bench/bench.py $(BUILD)

# The pictures of the dialog and the About box in the README, drawn by the
# program itself without a display.
picture: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/tarvexnet-snapshot docs/dialog.png docs/about.png

clean:
	rm -rf $(BUILD)
