# Pellark: build and test entry points.  The work is done by the scripts in
# scripts/; CMake build directories live under build/cmake-*.
#
#   make              all five programs: build/pellark, build/pellark-checked,
#                     build/arm/pellark, build/win32/pellark.exe, build/win64/pellark.exe
#                     (plus the relays build/win32/relay.exe, build/win64/relay.exe)
#   make run          build build/pellark and start it on the terminal
#   make bench        build build/pellark and run `build/pellark bench`
#   make test         install what is missing, build everything, run the unit
#                     tests, the conversations on every target and the bench
#                     signature check
#   make clean        remove build/
#
# Single targets: make release | checked | arm | win32 | win64 | unit | e2e | check-bench
#
# BENCH_CHECK=auto    (default) check the bench signature when
#                     tests/e2e/bench-expected.txt exists; BENCH_CHECK=off skips it,
#                     BENCH_CHECK=on requires the file.

BENCH_CHECK ?= auto
TARGETS := release checked arm win32 win64

.PHONY: all $(TARGETS) run bench perft-bench test deps unit selftest e2e perft-deep check-bench sanitize fuzz-replay fuzz selfplay selfplay-long clean

all:
	@scripts/build.sh $(TARGETS)

$(TARGETS):
	@scripts/build.sh $@

run: release
	build/pellark

bench: release
	@scripts/bench.sh build/pellark

perft-bench: release
	@scripts/perft-bench.sh build/pellark

deps:
	@scripts/install-deps.sh

unit:
	@scripts/build.sh --unit checked
	@ctest --test-dir build/cmake-checked --output-on-failure -j $$(nproc)

selftest:
	@python3 tests/e2e/selftest/selftest.py

e2e:
	@scripts/e2e.sh

# The unit tests and the conversations under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@scripts/sanitize.sh

# Every input of the fuzz corpora once; `make fuzz` runs the fuzzer itself for
# FUZZ_SECONDS.
FUZZ_SECONDS ?= 600
fuzz-replay:
	@scripts/fuzz.sh replay

fuzz:
	@scripts/fuzz.sh run $(FUZZ_SECONDS)

# A few short games of the engine against itself with real clocks, on every
# target; `make selfplay-long` plays a few dozen.
selfplay:
	@scripts/selfplay.sh quick build/pellark
	@scripts/selfplay.sh quick qemu-arm build/arm/pellark
	@WINEDEBUG=-all scripts/selfplay.sh quick wine build/win64/relay.exe build/win64/pellark.exe
	@WINEDEBUG=-all scripts/selfplay.sh quick wine build/win32/relay.exe build/win32/pellark.exe

selfplay-long:
	@scripts/selfplay.sh long build/pellark
	@scripts/selfplay.sh long qemu-arm build/arm/pellark

# The reference perft counts at every depth, on the release build only (the
# other targets run the shallow ones among the conversations).
perft-deep:
	@PELLARK_E2E_CASES=tests/e2e/deep scripts/e2e.sh release

check-bench:
ifeq ($(BENCH_CHECK),off)
	@echo "check-bench: skipped (BENCH_CHECK=off)"
else ifeq ($(BENCH_CHECK),on)
	@test -f tests/e2e/bench-expected.txt || { echo "check-bench: tests/e2e/bench-expected.txt missing (BENCH_CHECK=on)"; exit 1; }
	@scripts/check-bench.sh --all
else
	@scripts/check-bench.sh --all
endif

# The stages after the build all run even when one fails; the failed ones are
# named at the end.
TEST_STAGES := unit selftest e2e perft-deep check-bench sanitize fuzz-replay selfplay

test:
	@scripts/install-deps.sh
	@scripts/build.sh $(TARGETS)
	@failed=; \
	for stage in $(TEST_STAGES); do \
	    $(MAKE) --no-print-directory $$stage || failed="$$failed $$stage"; \
	done; \
	if [ -n "$$failed" ]; then echo "make test: failed:$$failed"; exit 1; fi; \
	echo "make test: all stages passed"

clean:
	rm -rf build
