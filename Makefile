# The two commands of the README. Both install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test sanitize monkey bench tidy format-check clean

all: build

deps:
	bash tools/install-deps.sh

# CI builds the program's own libraries with warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOLT_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash tools/prepare-workdir.sh run
	cd run && ../$(BUILD)/varnolt

# LONG=1 runs the soak tests at full size (200 invoices of the reporting path, 500 scheduler records).
LONG ?=
LONG_ENV = $(if $(LONG),VARNOLT_SOAK=1 VARNOLT_SOAK_RECORDS=500,)

test: build
	cd $(BUILD) && $(LONG_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout $(if $(LONG),1200,300)

# The whole test suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leaks included) in a build folder of its own.
SANITIZE_BUILD ?= build-asan
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVARNOLT_SANITIZE=ON -DVARNOLT_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# A longer random-input run: make monkey SEED=42 SECONDS=600
SEED ?= 20261214
SECONDS ?= 300
monkey: build
	QT_QPA_PLATFORM=offscreen VARNOLT_MONKEY_SEED=$(SEED) VARNOLT_MONKEY_SECONDS=$(SECONDS) $(BUILD)/tests/monkey

# clang-tidy over the program's own sources with the checks of .clang-tidy (Debian: clang-tidy).
tidy: build
	run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) '$(CURDIR)/(app|core|invoicing|reporting)/'

# Fails on any C++ file of the program, its tests or its benchmarks that clang-format would
# change (Debian: clang-format); `clang-format -i FILE` formats one.
FORMATTED = app core invoicing reporting tests bench
format-check: deps
	find $(FORMATTED) \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 clang-format --dry-run -Werror

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
