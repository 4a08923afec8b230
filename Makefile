# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
# `make install` puts the app into ~/.local (PREFIX=/usr/local to change it; DESTDIR is honoured).
PREFIX     ?= $(HOME)/.local
CMAKE_GEN  := -G Ninja

.PHONY: all deps configure build asan fuzz-build run test test-includes test-page-cycles format-check test-unit test-asan test-fuzz test-frontend test-browser test-e2e fuzz bench format installable install uninstall package icons test-packaging goldens clean

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTAVIZO_SANITIZE=ON

# The fuzz targets: clang with libFuzzer and the sanitizers, nothing but the parsers' modules.
$(FUZZ_BUILD)/build.ninja: | deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	  -DTAVIZO_FUZZ=ON -DTAVIZO_DESKTOP=OFF -DTAVIZO_TESTS=OFF

configure: $(BUILD)/build.ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tavizo_fuzz_targets

# The app alone: the unit tests are built by the test targets.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tavizo
	./$(BUILD)/tavizo

test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# After an intended change of what a command takes or returns, or of a value
# set or limit (a setting added, say): writes the page's generated module of
# the back end's values, then the goldens, in the order they feed each other.
# Review the diff before committing it.
goldens: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tavizo_models_tests tavizo_shell_tests
	TAVIZO_UPDATE_GOLDENS=1 ./$(BUILD)/tests/tavizo_models_tests --gtest_filter='PageValues.*'
	cd frontend && TAVIZO_UPDATE_GOLDENS=1 npx vitest run src/commandArgs.golden.test.ts
	TAVIZO_UPDATE_GOLDENS=1 ./$(BUILD)/tests/tavizo_shell_tests --gtest_filter='ArgumentsGolden.*:PayloadGolden.*'

# Each fuzz target over its seeds and a few thousand new inputs (FUZZ_RUNS).
test-fuzz: fuzz-build
	bash fuzz/run.sh check $(FUZZ_BUILD)

# Fuzzing proper: FUZZ_SECONDS a target (default 60), or FUZZ_RUNS inputs;
# FUZZ_TARGETS="bridge_message dotenv" picks targets, FUZZ_JOBS runs processes side by side.
fuzz: fuzz-build
	bash fuzz/run.sh fuzz $(FUZZ_BUILD)

# The back end's includes: each within its module's build edges, no circle
# between source units (scripts/check-includes.mjs).
test-includes:
	node scripts/check-includes.mjs

# Import circles in the page (madge): any circle fails the check.
test-page-cycles: deps
	cd frontend && npm run --silent cycles

# The house style (.clang-format) checked without changing a file, with the
# one clang-format version the style is kept in. Seconds: `make test` runs it first.
format-check: deps
	@JOBS=$(JOBS) bash scripts/format-all.sh --check

# The page's logic (Vitest).
test-frontend: deps
	cd frontend && npm test --silent

# The built page in browser mode (no shell), in Debian's Chromium.
# Screenshots land in $(BUILD)/screenshots.
test-browser: deps
	cd frontend && npm run --silent build -- --logLevel warn
	TAVIZO_SCREENSHOTS=$(abspath $(BUILD))/screenshots node --test --test-concurrency=1 e2e/browser/
	@echo "browser-mode screenshots: $(abspath $(BUILD))/screenshots"

# The real binary under Xvfb, driven through WebKitWebDriver: one file a
# behaviour (e2e/*.test.mjs, helpers in e2e/lib/), one file at a time.
# Screenshots of the real window (read from the screen) land in $(BUILD)/screenshots.
test-e2e: build
	TAVIZO_BINARY=$(abspath $(BUILD))/tavizo TAVIZO_SCREENSHOTS=$(abspath $(BUILD))/screenshots \
	  node --test --test-concurrency=1 e2e/*.test.mjs
	@echo "real-window screenshots: $(abspath $(BUILD))/screenshots"

# make install and make uninstall into scratch folders and make package,
# checked file by file, with desktop-file-validate, appstreamcli and lintian.
test-packaging: installable
	bash tests/packaging/check.sh $(BUILD)

test: format-check test-includes test-page-cycles test-unit test-asan test-fuzz test-frontend test-browser test-e2e test-packaging

bench: deps
	cmake -S . -B $(BUILD)-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTAVIZO_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/tavizo_bench_*; do [ -x "$$b" ] && "$$b"; done
	@bash bench/startup.sh $(BUILD)-bench/tavizo
	@dbus-run-session -- node bench/backup_memory.mjs $(BUILD)-bench/tavizo
	@dbus-run-session -- node bench/backup_bridge.mjs $(BUILD)-bench/tavizo
	@bash bench/crash_writes.sh $(BUILD)-bench
	@node bench/idle_page.mjs $(BUILD)-bench/tavizo
	@bash bench/idle_companion.sh $(BUILD)-bench/tavizo $(BUILD)-bench/bench/tavizo_bare_page
	@bash bench/idle_panel.sh $(BUILD)-bench/tavizo $(BUILD)-bench/bench/tavizo_bare_page
	@bash bench/idle_day.sh $(BUILD)-bench/tavizo $(BUILD)-bench/bench/tavizo_bare_page

# The list of what was laid down (with DESTDIR) is kept apart from CMake's
# install_manifest.txt, which `make package` overwrites with its staging paths.
# What the install rules lay down: the app and its compressed documents, not the tests.
installable: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tavizo tavizo_package_docs

install: installable
	@prefix='$(PREFIX)'; case "$$prefix" in /*) ;; *) prefix="$$PWD/$$prefix" ;; esac; \
	  cmake --install $(BUILD) --prefix "$$prefix"
	@awk 'length($$0) { print ENVIRON["DESTDIR"] $$0 }' $(BUILD)/install_manifest.txt > $(BUILD)/installed_files.txt

# Removes exactly the files the last `make install` laid down. The folders
# stay: bin, share/applications, the icon theme's and the manual's are shared
# with other programs.
uninstall:
	@test -f $(BUILD)/installed_files.txt || { echo "uninstall: nothing was installed from $(BUILD)"; exit 1; }
	@failed=0; while IFS= read -r f || [ -n "$$f" ]; do \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then \
	    if rm -f -- "$$f"; then echo "removed $$f"; else failed=1; fi; \
	  fi; \
	done < $(BUILD)/installed_files.txt; \
	if [ $$failed = 0 ]; then rm -f $(BUILD)/installed_files.txt; else echo "uninstall: some files stay (see above)"; exit 1; fi

# A Debian package of the same layout under /usr (build/tavizo_*.deb).
package: installable
	cd $(BUILD) && cpack -G DEB

# Redraws the launcher and window icons from the companion's figure.
icons: deps
	bash scripts/make-icons

# Applies the house style (.clang-format) to every C and C++ file git tracks.
format: deps
	@JOBS=$(JOBS) bash scripts/format-all.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BUILD)-bench $(FUZZ_BUILD)
