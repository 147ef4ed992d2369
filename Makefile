# The two commands people use: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)

.PHONY: all setup configure build run test contact-sheet clean

all: build

setup:
	@scripts/setup --if-needed

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DSORVANE_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The game runs in the build folder, where the default content is generated into data/.
run: build
	cd $(BUILD) && ./sorvane

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

contact-sheet: build
	cmake --build $(BUILD) --target contact-sheet

clean:
	rm -rf $(BUILD)
