# make run   — installs what is missing, builds, and opens the wizard against the stand-in service
# make test  — installs what is missing, builds, and runs the whole test suite: the plain build,
#              the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, every
#              fuzz target over its committed corpus, and the Windows build's tests under Wine
# make fuzz  — fuzzes every target for FUZZ_SECONDS (FUZZ_PARALLEL targets at a time)
# make package — the .deb for customers (Release, stripped, FLTK linked statically), from the
#                shop profile SHOP (default shops/trevan.cmake)
# make test-install — that package installed, run, upgraded and purged in a fresh Debian 12 root
# make windows — the Windows build (mingw-w64 cross build, static) and its tests, into
#                build-windows; make test-windows runs those tests under Wine; make
#                windows-package the signed MSI package
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
# The shop profile a package is built from (see README "Building for a shop").
SHOP ?= shops/trevan.cmake
PACKAGE_BUILD ?= build-package-$(basename $(notdir $(SHOP)))
# More cache values for the package, on one line, e.g. PACKAGE_FLAGS='-DLAUNCHER_DEVELOPER_PACKAGE=ON';
# a value with blanks or quotes belongs in the profile.
PACKAGE_FLAGS ?=
# The Debian 12 root of test-install, built once with debootstrap.
INSTALL_ROOT ?= build-install-root
WINDOWS_BUILD ?= build-windows
# A shop's cache values for the Windows build, e.g. WINDOWS_FLAGS='-DLAUNCHER_SIGN_PKCS12=...'
WINDOWS_FLAGS ?=

# Sanitizer runs stop at the first report; leaks are reported. The suppressions name only
# leaks of the system libraries under the GUI tests (see the file).
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/hardening/lsan_suppressions.txt:print_suppressions=0

.PHONY: all deps deps-fuzz deps-windows windows windows-package test-windows build test test-plain test-asan fuzz fuzz-build fuzz-corpus run package test-install clean

all: build

deps:
	@bash scripts/install-deps

# The fuzzing compiler is only needed by the fuzz targets.
deps-fuzz:
	@bash scripts/install-deps --fuzz

# The Windows cross compiler, Wine and libgcrypt are only needed by the Windows build.
deps-windows:
	@bash scripts/install-deps --windows

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test:
	@$(MAKE) --no-print-directory test-plain
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory fuzz-corpus
	@$(MAKE) --no-print-directory test-windows

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DLAUNCHER_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DLAUNCHER_FUZZ=ON >/dev/null

fuzz-build: deps deps-fuzz $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)

fuzz-corpus: fuzz-build
	bash fuzz/run_fuzzers.sh corpus $(FUZZ_BUILD)

fuzz: fuzz-build
	bash fuzz/run_fuzzers.sh fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Only what the demo runs: the launcher, the stand-in, the signed demo installer and the
# screenshot tool, no test.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target demo -j $(JOBS)
	@bash scripts/run-demo $(BUILD)

# A line end inside PACKAGE_FLAGS would end the command: strip makes it one line.
package: deps
	@bash scripts/build-package $(PACKAGE_BUILD) $(JOBS) -DLAUNCHER_SHOP=$(abspath $(SHOP)) $(strip $(PACKAGE_FLAGS))

# The package installed as a customer installs it, in a fresh Debian 12 root (debootstrap,
# slow: not part of make test): install, a login to the finished page under Xvfb as an
# ordinary user, an upgrade over an edited conffile, purge. Needs root.
test-install: deps
	@bash scripts/test-install $(INSTALL_ROOT) $(SHOP) $(JOBS)

# The native build gives the Windows build its resource table and the stand-in service.
$(WINDOWS_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DLAUNCHER_HOST_BUILD=$(abspath $(BUILD)) $(WINDOWS_FLAGS) >/dev/null

windows: deps deps-windows $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) >/dev/null  # tools added since the native build was configured
	cmake --build $(BUILD) --target launcher_resources pellanor-standin pellanor-responder pellanor-sign \
	  pellanor-window-check pellanor-screenshot pellanor-image-compare pellanor-launcher demo-installer-signed \
	  -j $(JOBS)
	@$(MAKE) --no-print-directory $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The signed MSI package (build-windows/pellanor-launcher-VERSION.msi); make windows makes it too.
windows-package: windows
	cmake --build $(WINDOWS_BUILD) --target windows-package -j $(JOBS)
	@ls $(WINDOWS_BUILD)/pellanor-launcher-*.msi

test-windows: windows
	bash tests/win32/run-tests.sh $(WINDOWS_BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) build-package-* $(WINDOWS_BUILD) $(INSTALL_ROOT)
