# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Pellark: build and test entry points.  The work is done by the scripts in
# scripts/; CMake build directories live under build/cmake-*.
#
#   make EXE=<path> [CXX=<clang++>]
#                     the optimised native program alone, copied to <path>
#                     (how OpenBench builds an engine: docs/openbench.md)
#   make              every program of the table of targets (CMakePresets.json;
#                     `python3 scripts/targets.py list` names them): build/pellark,
#                     build/pellark-checked, the ARM, Windows and WebAssembly ones
#   make run          build build/pellark and start it on the terminal
#   make bench        build build/pellark and run `build/pellark bench`
#   make bench-compare REF=<commit>
#                     the work tree's speed against another commit, side by side
#   make test         install what is missing, build every build of the table
#                     of targets (CMakePresets.json) and run the whole CTest
#                     suite at once (scripts/test.sh, cmake/tests.cmake)
#   make dist         the release archives of the committed tree in dist/, with
#                     the manifest dist/SHA256SUMS, the bench totals dist/BENCH
#                     and dist/RELEASE-NOTES.md (scripts/dist.sh)
#   make deb          the Debian packages of the x86-64, 64-bit ARM and ARMv6
#                     programs in build/deb/ (scripts/deb.sh): pellark_VERSION-1_
#                     {amd64,arm64,armhf}.deb; `make dist` puts them in dist/
#   make qualify      the release qualification of the archives in dist/: soak
#                     games against other engines and itself, and a fuzz
#                     campaign; the reports go into the release notes
#   make serve        the browser page on http://127.0.0.1:8080/ (PORT=...)
#   make clean        remove build/ and dist/
#
# Single targets: make release | checked | arm | ... (each preset's name) | unit | e2e | check-bench

# The targets of the table (CMakePresets.json).
TARGETS := $(shell python3 scripts/targets.py list --kind target 2>/dev/null)

.PHONY: all $(TARGETS) licence run bench perft-bench bench-compare test deps unit selftest e2e perft-deep check-bench sanitize tsan fuzz-replay fuzz selfplay selfplay-long clean

# OpenBench builds an engine with `make EXE=<path> [CXX=<compiler>]`: then
# only the optimised native program, copied to EXE (docs/openbench.md).
all:
ifneq ($(EXE),)
	@scripts/build.sh --exe "$(abspath $(EXE))" $(if $(filter command line,$(origin CXX)),--cxx "$(CXX)")
else
	@scripts/build.sh
endif

$(TARGETS):
	@scripts/build.sh $@

run: release
	build/pellark

bench: release
	@scripts/bench.sh build/pellark

perft-bench: release
	@scripts/perft-bench.sh build/pellark

# Speed against another commit, side by side: make bench-compare REF=<commit>
# (ROUNDS, TARGET, WHAT=bench|perft, INSTR=0 to skip the instruction counts,
# SAME_CORE=1 to run each pair at once on one processor; REF=stockfish times
# perft 6 against Debian's stockfish).
ROUNDS ?= 5
TARGET ?= release
WHAT ?= bench
INSTR ?= 1
bench-compare:
	@test -n "$(REF)" || { echo "usage: make bench-compare REF=<commit>"; exit 2; }
	@scripts/bench-compare.sh --rounds $(ROUNDS) --target $(TARGET) --what $(WHAT) $(if $(filter 0,$(INSTR)),--no-instr) $(if $(filter 1,$(SAME_CORE)),--same-core) $(REF)

# An A/B match, game pairs on fixed openings with the colours swapped, under
# the self-play referee's rules; prints Elo (A over B) with its 95 % range, or
# an SPRT verdict (scripts/ab.sh, tests/ab/ab.js):
#   make ab A=<player> B=<player> [GAMES=400] [TC=10+0.1] [PARALLEL=N] [SPRT="elo0 elo1"] [QUIET=1]
# A player is `work` (the work tree) or a commit, then NAME=VALUE options, e.g.
# A="work Threads=4" B="HEAD~1 Threads=4".  Games and summary in build/ab/.
.PHONY: ab
ab:
	@test -n "$(A)" -a -n "$(B)" || { echo 'usage: make ab A=<player> B=<player> [GAMES=400] [TC=10+0.1] [PARALLEL=N] [SPRT="elo0 elo1"] [QUIET=1] [FIRST_PAIR=N]'; exit 2; }
	@scripts/ab.sh --games $(or $(GAMES),400) --tc $(or $(TC),10+0.1) $(if $(PARALLEL),--parallel $(PARALLEL)) $(if $(SPRT),--sprt "$(SPRT)") $(if $(QUIET),--quiet) $(if $(FIRST_PAIR),--first-pair $(FIRST_PAIR)) "$(A)" "$(B)"

deps:
	@scripts/install-deps.sh

# Every source file carries the copyright line and the licence's SPDX line.
licence:
	@scripts/check-licence.sh

# The test stages: each runs its part of the CTest suite (cmake/tests.cmake)
# over every build that is there; `make test` builds everything and runs the
# whole suite at once.  One case: scripts/test.sh --no-build -L e2e -R hostile
unit:
	@scripts/build.sh checked
	@scripts/test.sh --no-build -L '^unit$$'

selftest:
	@scripts/test.sh --no-build -R '^unit\.driver-selftest$$'

e2e:
	@scripts/test.sh --no-build -L '^e2e$$'

# The unit tests and the conversations under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@scripts/build.sh asan
	@scripts/test.sh --no-build -R '^sanitize\.asan\.'

# The unit tests and the several-thread checks under ThreadSanitizer.
tsan:
	@scripts/build.sh tsan
	@scripts/test.sh --no-build -R '^sanitize\.tsan\.'

# Every input of the fuzz corpora once; `make fuzz` runs the fuzzer itself for
# FUZZ_SECONDS.
FUZZ_SECONDS ?= 600
fuzz-replay:
	@scripts/build.sh fuzz
	@scripts/test.sh --no-build -L '^fuzz$$'

fuzz:
	@scripts/fuzz.sh run $(FUZZ_SECONDS)

# A few short games of the engine against itself with real clocks, on every
# target; `make selfplay-long` plays a few dozen.
selfplay:
	@scripts/test.sh --no-build -L '^selfplay$$'

selfplay-long:
	@scripts/selfplay.sh long

# The reference perft counts at every depth, on the release build only (the
# other targets run the shallow ones among the conversations).
perft-deep:
	@scripts/test.sh --no-build -R '^perft\..*\.deep$$'

# The full bench output on every target: the conversation
# tests/e2e/bench-expected.txt, played by tests/e2e/driver.py; a missing or
# emptied file fails.
check-bench:
	@scripts/test.sh --no-build -L '^bench$$'

# The Windows programs under plain wine, their input on a Unix pipe.
.PHONY: wine-pipe
wine-pipe:
	@scripts/test.sh --no-build -R 'wine-pipe$$'

# Everything: the installer, every build of the table, the whole suite.
test:
	@scripts/install-deps.sh
	@scripts/test.sh

.PHONY: dist qualify repro deb
dist:
	@scripts/dist.sh

deb:
	@scripts/build.sh $$(scripts/deb.sh targets)
	@scripts/deb.sh

qualify:
	@scripts/qualify.sh $(QUALIFY)

repro:
	@scripts/dist.sh check-repro

# The browser page on http://127.0.0.1:$(PORT)/ (web/server.mjs), the engine
# module from build/wasm/pellark.wasm; `npm ci --prefix web` brings the board.
PORT ?= 8080
.PHONY: serve
serve:
	@PORT=$(PORT) node web/server.mjs

clean:
	rm -rf build dist

# After a deliberate change to the search: the conversations' expected lines,
# tests/e2e/bench-expected.txt and the README's signature rewritten from what
# build/pellark prints (scripts/update-golden); `git diff` is the review.
.PHONY: update-golden
update-golden: release
	@scripts/update-golden
