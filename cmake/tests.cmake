# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of one build, for CTest.  Every preset of CMakePresets.json names
# its build in PELLARK_TARGET; the tests run the program as the preset's
# emulator (CMAKE_CROSSCOMPILING_EMULATOR) runs it.  Labels:
#   unit      the GoogleTest programs and the test tools' own tests
#   e2e       every conversation of tests/e2e/cases, and the several-thread checks
#   bench     the whole bench output: the conversation tests/e2e/bench-expected.txt
#   perft     the perft conversations, and the deep reference counts (release)
#   selfplay  games against itself with real clocks (run alone: they keep time)
#   repro     the release archives built twice, byte for byte
#   deb       the Debian packages, checked by lintian, run and installed
#   sanitize  AddressSanitizer/UBSan and ThreadSanitizer builds
#   fuzz      every input of the fuzz corpora
#   browser   the WebAssembly engine and the page in headless Chromium
#   lint      the licence lines, the list of the files that pin node counts,
#             the documents' tables (scripts/check_doc_tables.py)
# `make test` runs every build's tests at once (ctest --test-dir build);
# `ctest --test-dir build -L e2e -R hostile` one case on every target.
enable_testing()
set(root "${CMAKE_SOURCE_DIR}")
set(name "${PELLARK_TARGET}")
set(python python3)
file(GLOB cases CONFIGURE_DEPENDS "${root}/tests/e2e/cases/*.txt")

# How the tests start the program: the emulator, the relay that gives a
# Windows program under wine a console-like input, then the program.
set(eol lf)
set(run ${CMAKE_CROSSCOMPILING_EMULATOR})
if(PELLARK_RELAY)
    set(eol crlf)
    list(APPEND run "$<TARGET_FILE:relay>")
endif()
list(APPEND run "$<TARGET_FILE:pellark>")
set(env "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
# A platform that offers less than the others (the WebAssembly module: one
# thread, a smaller table) lists its own maxima of those options.
set(maxima "")
set(threads 4)
foreach(limit IN LISTS PELLARK_TEST_OPTION_MAXIMA)
    list(APPEND maxima --option-max ${limit})
    if(limit MATCHES "^Threads=([0-9]+)$")
        set(threads ${CMAKE_MATCH_1})
    endif()
endforeach()

# A runner that is not installed: the tests say so and are skipped (exit 77),
# or fail when CI=true, where nothing may be skipped.
set(missing "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
    find_program(PELLARK_EMULATOR_PATH_${emulator} ${emulator})
    if(NOT PELLARK_EMULATOR_PATH_${emulator})
        set(missing "${emulator} not found: scripts/install-deps.sh (as root) installs it")
    endif()
endif()

# pellark_test(NAME LABELS PROCESSORS COMMAND...): one test run from the
# tree's root.
function(pellark_test test labels processors)
    if(missing)
        add_test(NAME ${test} COMMAND sh -c "echo 'SKIP ${test}: ${missing}'; [ \"$CI\" = true ] && exit 1; exit 77")
        set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77 LABELS "${labels}")
        return()
    endif()
    add_test(NAME ${test} COMMAND ${ARGN})
    # A test that needs several cores starts early, while they are free
    # (without a cost CTest starts the tests in their order).
    math(EXPR cost "${processors} * 100")
    set_tests_properties(${test} PROPERTIES LABELS "${labels}" PROCESSORS ${processors} COST ${cost}
        WORKING_DIRECTORY "${root}" ENVIRONMENT "${env}" TIMEOUT 1200)
    if(emulator STREQUAL "wine")
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endfunction()

if(emulator STREQUAL "wine" AND NOT missing)
    # Wine once before the real runs: a prefix update after a wine upgrade
    # (announced on stderr) happens here and not inside a conversation.
    add_test(NAME e2e.${name}.wine-start COMMAND sh -c "wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true")
    set_tests_properties(e2e.${name}.wine-start PROPERTIES FIXTURES_SETUP wine LABELS e2e ENVIRONMENT "${env}")
endif()

# The conversations, the several-thread checks and the bench signature, on
# every program that is built for users.
function(pellark_program_tests)
    foreach(case IN LISTS cases)
        get_filename_component(stem "${case}" NAME_WE)
        set(labels e2e)
        if(stem MATCHES "^perft")
            list(APPEND labels perft)
        endif()
        pellark_test(e2e.${name}.${stem} "${labels}" 1
            ${python} tests/e2e/driver.py --name ${name} --eol ${eol} ${maxima} "${case}" -- ${run})
        if(stem STREQUAL "long-game")
            # The longest conversation: a 4,000-ply game replayed move by move.
            set_tests_properties(e2e.${name}.${stem} PROPERTIES COST 300)
        endif()
    endforeach()
    if(PELLARK_ARM_OWN_ATTRIBUTES)
        # The attributes say what the program needs: ARMv6 and the VFP unit.
        pellark_test(e2e.${name}.arm-attributes e2e 1 sh -c
            "readelf -A \"$1\" | grep -cx -e '  Tag_CPU_arch: v6' -e '  Tag_FP_arch: VFPv2' | grep -qx 2 || ! readelf -A \"$1\""
            sh "$<TARGET_FILE:pellark>")
    endif()
    pellark_test(e2e.${name}.threads e2e ${threads}
        ${python} tests/e2e/search_check.py --name ${name}-threads --eol ${eol} --threads ${threads} --timeout 300 -- ${run})
    # `bench` with its input closed: the whole output, as the conversation
    # tests/e2e/bench-expected.txt expects it (scripts/check-bench.sh plays
    # the same one for make dist).
    pellark_test(bench.${name} bench 1
        ${python} tests/e2e/driver.py --name ${name}-bench --eol ${eol} --timeout 600 tests/e2e/bench-expected.txt -- ${run} bench)
    if(NOT CMAKE_CROSSCOMPILING)
        # The node count and rate as OpenBench reads them from both streams.
        pellark_test(bench.${name}.openbench bench 1 ${python} tests/e2e/openbench_check.py -- ${run})
    endif()
    if(PELLARK_RELAY)
        # Plain wine, without the relay: the input is a Unix pipe.
        pellark_test(e2e.${name}.wine-pipe e2e 1
            ${python} tests/e2e/driver.py --name ${name}-pipe --eol crlf ${maxima}
            tests/e2e/cases/search-input.txt tests/e2e/cases/go.txt tests/e2e/cases/hostile.txt
            -- ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:pellark>")
    endif()
    set(extra_cases "")
    if(PELLARK_TEST_EXTRA_CASES)
        file(GLOB extra_cases CONFIGURE_DEPENDS "${PELLARK_TEST_EXTRA_CASES}/*.txt")
    endif()
    foreach(case IN LISTS extra_cases)
        # A platform's own conversations (the WebAssembly limits).
        get_filename_component(stem "${case}" NAME_WE)
        pellark_test(e2e.${name}.${stem} e2e 1 ${python} tests/e2e/driver.py --name ${name} --eol ${eol} "${case}" -- ${run})
    endforeach()
    if(PELLARK_BROWSER_CHECK)
        # The module in headless Chromium, behind web/engine.js.
        file(RELATIVE_PATH served "${root}" "${CMAKE_BINARY_DIR}")
        pellark_test(browser.${name}.engine browser 2
            ${python} tests/wasm/browser_check.py --module "/${served}/$<TARGET_FILE_NAME:pellark>")
    endif()
    if(PELLARK_PAGE_TEST)
        # The page (web/) in headless Chromium with this module: a game, the
        # analysis, a corrupt reply (scripts/browser-test.sh).
        pellark_test(browser.page browser 2 scripts/browser-test.sh)
    endif()
    # Chess960: every published start-position count, and the hand-made
    # castlings, to the depth that takes a few seconds (depth 4 natively, 3
    # under an emulator); the deep stage a sample of 24 to depth 6.
    set(chess960_epd tests/e2e/chess960-perft.epd tests/e2e/chess960-castling.epd)
    set(chess960_depth 4)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(chess960_depth 3)
    endif()
    pellark_test(perft.${name}.chess960 perft 1
        ${python} tests/e2e/perft960.py --name ${name}-chess960 --eol ${eol} --depth ${chess960_depth} ${chess960_epd} -- ${run})
    if(PELLARK_DEEP_PERFT)
        pellark_test(perft.${name}.deep perft 1
            ${python} tests/e2e/driver.py --name ${name}-deep --eol ${eol} tests/e2e/deep -- ${run})
        pellark_test(perft.${name}.chess960-deep perft 1
            ${python} tests/e2e/perft960.py --name ${name}-chess960-deep --eol ${eol} --depth 6 --every 40 ${chess960_epd} -- ${run})
    elseif(PELLARK_DEEP_CHESS960_EVERY GREATER 0)
        # A few positions to depth 6 under the emulator, where the program's
        # own consistency checks watch every castling made and unmade.
        pellark_test(perft.${name}.chess960-deep perft 1
            ${python} tests/e2e/perft960.py --name ${name}-chess960-deep --eol ${eol} --depth 6
            --every ${PELLARK_DEEP_CHESS960_EVERY} ${chess960_epd} -- ${run})
    endif()
    if(PELLARK_SELFPLAY)
        # Real clocks: alone on the machine.
        pellark_test(selfplay.${name} selfplay 1 scripts/selfplay.sh quick ${name})
        set_tests_properties(selfplay.${name} PROPERTIES RUN_SERIAL ON)
    endif()
endfunction()

set(asan_env
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:exitcode=86"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" "LSAN_OPTIONS=exitcode=87")
set(tsan_env "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")

if(PELLARK_VARIANT STREQUAL "asan" OR PELLARK_VARIANT STREQUAL "tsan")
    # Every sanitizer error halts the program with a non-zero status, and the
    # driver fails on any line the engine prints on stderr.
    set(env ${${PELLARK_VARIANT}_env})
    pellark_test(sanitize.${name}.unit sanitize 1 "$<TARGET_FILE:pellark_unit>" --gtest_brief=1)
    if(PELLARK_VARIANT STREQUAL "asan")
        # allocator_may_return_null: the engine asks for tables it may not
        # get (huge Hash values) and must cope with a refusal.
        foreach(case IN LISTS cases)
            get_filename_component(stem "${case}" NAME_WE)
            pellark_test(sanitize.${name}.${stem} sanitize 1
                ${python} tests/e2e/driver.py --name ${name} --eol lf --timeout 300 "${case}" -- ${run})
        endforeach()
    else()
        pellark_test(sanitize.${name}.threads sanitize 4
            ${python} tests/e2e/search_check.py --name ${name} --threads 4 --timeout 300 -- ${run})
    endif()
elseif(PELLARK_VARIANT STREQUAL "fuzz")
    set(env "PELLARK_JOBS=4")
    pellark_test(fuzz.replay fuzz 4 scripts/fuzz.sh replay-built)
elseif(NOT PELLARK_VARIANT)
    pellark_program_tests()
endif()

# The tests of the whole tree, once (in the checked build).
if(PELLARK_SUITE_TESTS)
    pellark_test(lint.licence lint 1 scripts/check-licence.sh)
    pellark_test(bench.readme bench 1 scripts/check-bench.sh --readme)
    pellark_test(unit.driver-selftest unit 1 ${python} tests/e2e/selftest/selftest.py)
    pellark_test(unit.ab-stats unit 1 node --test tests/ab/)
    pellark_test(unit.update-golden unit 1 ${python} tests/e2e/selftest/update_golden_test.py)
    pellark_test(unit.golden-list-checker unit 1 ${python} tests/e2e/selftest/check_golden_list_test.py)
    pellark_test(unit.doc-tables-checker unit 1 ${python} tests/e2e/selftest/check_doc_tables_test.py)
    # docs/development.md's list of the files that pin node counts names exactly those.
    pellark_test(lint.golden-list lint 1 ${python} scripts/check_golden_list.py)
    # The documents' tables of archives, targets and labels, and their list
    # of modules, against the presets, the tests and src/.
    pellark_test(lint.doc-tables lint 1 ${python} scripts/check_doc_tables.py)
    # The Debian packages of the programs built here: lintian, each program
    # unpacked and run, the amd64 one installed and removed by dpkg.
    pellark_test(deb.packages deb 2 scripts/deb.sh check)
    set_tests_properties(deb.packages PROPERTIES COST 600 SKIP_RETURN_CODE 77)
    pellark_test(repro repro 4 scripts/dist.sh check-repro)
    # The longest test first, so that the rest runs beside it.
    set_tests_properties(repro PROPERTIES COST 1000 ENVIRONMENT "PELLARK_JOBS=4")
endif()
