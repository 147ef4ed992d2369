# The two commands people use: `make run` and `make test`; `make install` (PREFIX, DESTDIR)
# and `make package` (the Debian package, in $(BUILD)/package/) install the game.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)

.PHONY: all setup configure build run test contact-sheet install package clean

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

# The prefix is also written into the manual page, hence the configure step with it.
install: build
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

# A release build with Debian's hardening flags, in a folder of its own, installed under /usr;
# only what is installed is built. lintian checks the package, and an error fails the target;
# the maintainer is whoever builds it (DEBEMAIL, else user@host): a host without a domain, or
# a build as root, is no fault of the package.
PACKAGE_BUILD := $(BUILD)/package
package:
	@scripts/setup --if-needed --package
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DBUILD_TESTING=OFF -DSORVANE_BENCHMARKS=OFF \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target sorvane sorvane-sim sorvane-tpx content icons dist-files
	@cd $(PACKAGE_BUILD) && cpack -G DEB
	@lintian --fail-on error --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog,root-in-contact $(PACKAGE_BUILD)/sorvane_*.deb
	@ls $(PACKAGE_BUILD)/sorvane_*.deb

clean:
	rm -rf $(BUILD)
