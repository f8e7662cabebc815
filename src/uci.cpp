// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bench.h"
#include "eval.h"
#include "go.h"
#include "platform.h"
#include "psq.h"
#include "quote.h"
#include "search.h"
#include "session.h"
#include "strength.h"
#include "threads.h"
#include "tt.h"
#include "uci_option.h"
#include "words.h"

namespace {

constexpr const char* EngineName = "Pellark 3.0 QV";
constexpr const char* EngineAuthor = "Edvin Skarrow";

void uci()
{
    std::printf("id name %s\n", EngineName);
    std::printf("id author %s\n", EngineAuthor);
    option_print_all();
    std::printf("uciok\n");
}

void go(Words& words)
{
    move best;
    bool infinite;
    if (!go_search(words, poll_input, &best, &infinite))
        return;
    // In infinite mode the answer waits for "stop", and while pondering for
    // "ponderhit" or "stop", however the search ended; the lines read
    // meanwhile are served as during the search.
    while ((infinite || Front.mode == Mode::Pondering) && !Front.stop_received && !Front.quit_requested)
        if (!loop_step())
            Front.quit_requested = true;
    Front.mode = Mode::Idle;
    go_answer(best);
}

// Commands that touch the board or the table a search is using.
bool disturbs_search(Word cmd, const char* line)
{
    static constexpr const char* Deferrable[] = {"go", "position", "ucinewgame", "perft", "eval"};
    for (const char* d : Deferrable)
        if (cmd.is(d))
            return true;
    return cmd.is("setoption") && setoption_waits_for_search(line);
}

void drain_deferred()
{
    // Never nested: the lines it runs defer what they read while searching.
    static char line[LINE_SIZE];
    while (!Front.quit_requested && take_deferred(line))
        if (!loop_step(line))
            Front.quit_requested = true;
}

}  // namespace

// Each command runs in the function named after it, the name its diagnostics
// begin with.
bool loop_step(const char* line)
{
    Words words(line);
    Word cmd;
    if (!words.next(&cmd))
        return false;
    if (Front.searching() && disturbs_search(cmd, line)) {
        if (!defer(line))
            std::printf("loop_step(): too many commands waiting for the search to end, \"%s\" dropped\n",
                        quoted(line, 40));
        return true;
    }

    if (cmd.is("go"))
        go(words);
    else if (cmd.is("uci"))
        uci();
    else if (cmd.is("setoption"))
        setoption(line);
    else if (cmd.is("ucinewgame")) {
        load_fen(&B, START_FEN, chess960());
        strength_reseed();
    }
    else if (cmd.is("position"))
        position(line);
    else if (cmd.is("isready")) {
        // A GUI asks before its first "go": the table is made ready now, so
        // that the search's clock does not pay for it. A failure is reported
        // by the "go" that needs the table.
        if (!Front.searching())
            table_from_option();
        std::printf("readyok\n");
    }
    else if (cmd.is("quit"))
        return false;
    else if (cmd.is("stop")) {
        search_stop();
        Front.stop_received = true;
    } else if (cmd.is("ponderhit") && option_bool(OptionId::Ponder))
        ponderhit();
    else if (cmd.is("eval")) {
        ensure_loaded();
        print_board(&B);
        print_eval(&B);
    } else if (cmd.is("perft"))
        perft(line);
    else
        std::printf("loop_step(): unknown command \"%s\"\n", quoted(cmd.text, cmd.len));
    return true;
}

bool loop_step()
{
    // Static, not on the stack: a line may be long. A line read during a
    // search (or while its answer waits) needs its own buffer, since the line
    // that started the search is still in use; deeper nesting cannot happen,
    // as whatever would search again is deferred.
    static char Lines[2][LINE_SIZE];
    [[maybe_unused]] static bool InUse[2] = {};
    const int level = Front.searching() ? 1 : 0;
    assert(!InUse[level]);
    char* const line = Lines[level];
    std::uint64_t length;
    const LineRead read = read_line(line, &length);
    Front.last_line_ended_loop = false;
    if (read == LineRead::End)
        return false;
    if (read == LineRead::TooLong) {
        std::printf("loop_step(): line of %" PRIu64 " characters refused, the limit is %d\n", length, LINE_SIZE - 1);
        return true;
    }
    InUse[level] = true;
    bool go_on = loop_step(line);
    InUse[level] = false;
    Front.last_line_ended_loop = !go_on;
    if (!Front.searching()) {
        go_on = go_on && !Front.quit_requested;
        if (go_on)
            drain_deferred();
        go_on = go_on && !Front.quit_requested;
    }
    return go_on;
}

void poll_input()
{
    while (!stopped()) {
        if (!input_pending())
            return;
        // A benchmark run without a terminal (input at its end from the
        // start) must still print the whole signature: the end of input is
        // left for the command loop that follows.
        if (Front.mode == Mode::Benchmarking && input_exhausted())
            return;
        if (!loop_step()) {
            if (Front.mode == Mode::Benchmarking && input_exhausted() && !Front.last_line_ended_loop)
                return;
            search_stop();
            Front.quit_requested = true;
        }
    }
}

void tables_init()
{
    if (!BitboardInitialized)
        bb_init();
    if (!PSQInitialized)
        psq_init();
    if (!ZobristInitialized)
        zobrist_init();
}

void frontend_reset()
{
    input_reset();
    Front = Session{};
    strength_reseed();
    B.initialized = false;
}

void command_loop()
{
    if (Front.quit_requested)
        return;
    drain_deferred();
    while (!Front.quit_requested && loop_step()) {
    }
}

int uci_main(int argc, char** argv)
{
    tables_init();
    platform_init_streams();
    // The defaults come first, so that "uci" served during the benchmark shows
    // real values.
    option_set_defaults();

    if (argc == 2 && !std::strcmp(argv[1], "bench")) {
        const std::uint64_t start = process_clock();
        const std::uint64_t total = bench(poll_input);
        const double seconds = double(process_elapsed_seconds(start));
        std::printf("nodes = %" PRIu64 "\ttime = %f\n", total, seconds);
        // The total and the speed once more, on standard error, for the tools
        // that read both streams as words (OpenBench: "nodes searched" and
        // "nodes second" once punctuation is blanked); standard output stays
        // the signature it always was.
        const double rate = seconds > 0 ? double(total) / seconds : 0;
        std::fprintf(stderr, "Nodes searched: %" PRIu64 ", nodes/second: %" PRIu64 "\n", total, std::uint64_t(rate));
    } else
        std::printf("\n%s by %s\n", EngineName, EngineAuthor);
    std::printf("A UCI chess engine: type \"uci\" for its options, \"quit\" to leave.\n\n");

    B.initialized = false;
    command_loop();
    threads_free();
    tt_free();
    option_free_all();
    return 0;
}
