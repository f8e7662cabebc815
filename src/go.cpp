// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "go.h"

#include <cinttypes>
#include <cstdio>

#include "clock.h"
#include "movegen.h"
#include "platform.h"
#include "position_cmd.h"
#include "quote.h"
#include "search.h"
#include "session.h"
#include "strength.h"
#include "threads.h"
#include "tt.h"
#include "uci_option.h"

namespace {

// Answers the "go" command: turns its words into a GoRequest, works out a time budget, runs the
// search and prints the chosen move. parse_go first makes sure a transposition table exists, then
// stores the numeric parameters through one table of member pointers. go_search and go_answer are
// separate steps on the global board B, which must still hold the searched position when the
// answer is printed. During pondering the budget waits in Front until ponderhit puts it into
// force.
struct GoParam {
    const char* name;
    std::int64_t GoRequest::*field;
    bool wide;     // read as a 64-bit number; the others are saturated to an int
    int clock_of;  // the side whose clock time it is, or -1
};

constexpr GoParam GoParams[] = {
    {"wtime", &GoRequest::wtime, false, White},   {"btime", &GoRequest::btime, false, Black},
    {"winc", &GoRequest::winc, false, -1},        {"binc", &GoRequest::binc, false, -1},
    {"movetime", &GoRequest::movetime, false, -1}, {"nodes", &GoRequest::nodes, true, -1},
    {"depth", &GoRequest::depth, false, -1},
};

const GoParam* go_param(Word word)
{
    for (const GoParam& p : GoParams)
        if (word.is(p.name))
            return &p;
    return nullptr;
}

Handicap handicap_of_options()
{
    // Zero lines stands for full strength; go_search tests that field.
    if (!option_bool(OptionId::LimitStrength))
        return Handicap{0, 0, 0};
    const Option& elo = option(OptionId::Elo);
    return handicap_for(option_int(OptionId::Elo), elo.min, elo.max);
}

// The move to ponder on after `m`: the table's move for the position after it
// (the principal variation's second move when it has one), or else its first
// legal move; none when the game ends there.
void ponder_reply(Board* b, move m, char* text)
{
    play(b, m);
    TTHit hit;
    move reply = NoMove;
    // A table entry may stem from another position with a matching key, so its move is checked for
    // legality before it is used.
    if (TT.count && tt_find(get_key(b), &hit) && !move_equal(tt_move(&hit), NoMove) && pv_move_is_legal(b, tt_move(&hit)))
        reply = tt_move(&hit);
    if (move_equal(reply, NoMove)) {
        move list[MAX_MOVES];
        // gen_legal returns the end of the list, so an end equal to the start means mate or
        // stalemate; `text` then keeps what the caller put there.
        if (gen_legal(b, list) != list)
            reply = list[0];
    }
    // The text has to be made before undo, while the board is in the position the reply belongs
    // to.
    if (!move_equal(reply, NoMove))
        move_to_string(b, reply, text, false);
    undo(b);
}

}  // namespace

bool parse_go(Words& words, GoRequest* go)
{
    // If the configured size fails but a table is already there, the search goes on with that one.
    // With none, 16, 8, 4, 2 and 1 MiB are tried in turn.
    if (!table_from_option() && !TT.count) {
        // Not even the configured table can be had: search with what fits.
        for (std::uint64_t mib = 16; !TT.count && mib; mib /= 2)
            tt_alloc(mib << 20);
        std::printf("parse_go(): cannot allocate the table for \"%s\", searching with %" PRIu64 " MiB\n",
                    option(OptionId::Hash).name, TT.count * sizeof(TTEntry) >> 20);
        if (!TT.count)
            return false;
    }

    for (Word word; words.next(&word);) {
        const GoParam* param = go_param(word);
        if (!param) {
            if (word.is("infinite"))
                go->infinite = true;
            else if (word.is("ponder") && option_bool(OptionId::Ponder))
                go->ponder = true;
            else
                std::printf("parse_go(): unknown parameter \"%s\"\n", quoted(word.text, word.len));
            continue;
        }
        Word value;
        if (!words.next(&value)) {
            std::printf("parse_go(): missing argument for \"%s\"\n", param->name);
            return false;
        }
        // Kept apart from the value, so that a clock of 0 differs from no clock at all.
        if (param->clock_of >= 0)
            go->clock_given[param->clock_of] = true;
        go->*param->field = param->wide ? parse_int64(value) : parse_int(value);
    }
    return true;
}

bool go_search(Words& words, void (*poll_input)(), move* best, bool* infinite)
{
    // The clock runs from the moment "go" arrives: sizing the table counts too.
    const std::int64_t go_start = wall_time_ms();
    GoRequest r;
    if (!parse_go(words, &r))
        return false;

    ensure_loaded();
    const bool white = B.turn == White;
    const std::int64_t time = white ? r.wtime : r.btime;
    const bool clock_given = r.clock_given[B.turn];
    std::int64_t budget = go_budget(time, white ? r.winc : r.binc, r.movetime, clock_given);
    const int threads = threads_for_clock(time, budget, clock_given, threads_count());
    budget = budget_after(budget, wall_time_ms() - go_start);
    Front.stop_received = false;
    Front.mode = r.ponder ? Mode::Pondering : Mode::Searching;
    // While pondering, the search gets a time limit of 0 and the real budget is kept here for
    // ponderhit.
    Front.ponder_budget = budget;
    const int wanted = option_int(OptionId::MultiPV);
    SearchLimits limits = {r.ponder ? 0 : budget, r.nodes > 0 ? std::uint64_t(r.nodes) : 0, int(r.depth), wanted,
                           wanted > 1 ? wanted : 0};
    const Handicap handicap = handicap_of_options();
    if (handicap.lines) {
        // The handicap can widen the search and tighten the node limit, where 0 means none: if 1
        // line and 5000 nodes are asked for, a handicap of 4 lines and 2000 nodes gives 4 and
        // 2000.
        limits.lines = wanted > handicap.lines ? wanted : handicap.lines;
        if (!limits.node_limit || limits.node_limit > handicap.nodes)
            limits.node_limit = handicap.nodes;
    }
    const SearchResult found = threads_search(&B, limits, poll_input, threads);
    move m = found.best;
    if (handicap.lines)
        m = weaker_choice(found, handicap);
    *best = m;
    *infinite = r.infinite;
    return true;
}

void go_answer(move best)
{
    // "0000" is the null move of UCI, printed when there is no move to play.
    char text[16] = "0000";
    if (!move_equal(best, NoMove))
        move_to_string(&B, best, text, false);
    char reply[16] = "";
    if (option_bool(OptionId::Ponder) && !move_equal(best, NoMove))
        ponder_reply(&B, best, reply);
    if (*reply)
        std::printf("bestmove %s ponder %s\n", text, reply);
    else
        std::printf("bestmove %s\n", text);
}

void ponderhit()
{
    // A ponderhit outside pondering is ignored, and since the mode changes at once a repeated one
    // is too.
    if (Front.mode != Mode::Pondering)
        return;
    Front.mode = Mode::Searching;
    search_ponderhit(ponderhit_time_limit(wall_time_ms(), Search.start_time, Front.ponder_budget));
}
