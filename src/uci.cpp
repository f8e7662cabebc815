// SPDX-License-Identifier: GPL-3.0-or-later
#include "uci.h"

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval.h"
#include "movegen.h"
#include "platform.h"
#include "psq.h"
#include "quote.h"
#include "search.h"
#include "strength.h"
#include "threads.h"
#include "tt.h"
#include "uci_option.h"

Board B;

// Serves the lines waiting on standard input while the main thread searches.
void poll_input();

namespace {

constexpr const char* EngineName = "Pellark 3.0 QV";
constexpr const char* EngineAuthor = "Edvin Skarrow";

bool Searching = false;      // a "go" or the benchmark is running
bool Benchmarking = false;   // the benchmark of the command line is running
bool QuitRequested = false;  // "quit" or end of input arrived during a search
bool StopReceived = false;   // "stop" arrived since the running "go" began
bool LastLineEndedLoop = false;  // the last line read was "quit" or held no word
// A "go ponder" searches without its clock until "ponderhit", from which its
// budget counts.
bool Pondering = false;
std::int64_t PonderBudget = 0;

// ---------------------------------------------------------------------------
// Standard input, read into a buffer of our own so that characters already
// taken from the operating system count as pending.

char InBuf[65536];
int InHead = 0, InTail = 0;
bool InEnded = false;

bool fill_input()
{
    if (InEnded)
        return false;
    const int n = platform_read_stdin(InBuf, int(sizeof InBuf));
    if (n <= 0) {
        InEnded = true;
        return false;
    }
    InHead = 0;
    InTail = n;
    return true;
}

bool input_pending()
{
    return InHead < InTail || InEnded || platform_input_pending();
}

// Every character read has been used and no more will come.
bool input_exhausted()
{
    return InEnded && InHead == InTail;
}

enum class LineRead { Line, TooLong, End };

// Reads one line into `line` (LINE_SIZE bytes): the characters up to the
// newline, without it and without a CR just before it. A longer line is read
// to its end all the same and refused whole, never taken for several lines:
// the rest of a cut "position" line would be read as moves of its own.
// `length` is the line's length either way.
LineRead read_line(char* line, std::uint64_t* length)
{
    std::uint64_t len = 0;
    char last = '\0';
    for (;;) {
        if (InHead == InTail && !fill_input()) {
            if (len == 0)
                return LineRead::End;
            break;  // the end of input closes the last line
        }
        const char c = InBuf[InHead++];
        if (c == '\n')
            break;
        if (len < std::uint64_t(LINE_SIZE - 1))
            line[len] = c;
        ++len;
        last = c;
    }
    if (last == '\r')
        --len;
    *length = len;
    if (len > std::uint64_t(LINE_SIZE - 1))
        return LineRead::TooLong;
    line[len] = '\0';
    return LineRead::Line;
}

// ---------------------------------------------------------------------------
// Commands that would disturb a running search are kept and run after it.

// The lines wait end to end in one pool, oldest first; the pool holds a few
// lines of the longest kind, a whole game's "position" among them.
constexpr int DeferredMax = 64;
char DeferredPool[4 * LINE_SIZE];
std::size_t DeferredUsed = 0;
int DeferredCount = 0;

// False when the pool is full.
bool defer(const char* line)
{
    const std::size_t size = std::strlen(line) + 1;
    if (DeferredCount == DeferredMax || size > sizeof DeferredPool - DeferredUsed)
        return false;
    std::memcpy(DeferredPool + DeferredUsed, line, size);
    DeferredUsed += size;
    ++DeferredCount;
    return true;
}

// Moves the oldest waiting line into `line` (LINE_SIZE bytes).
bool take_deferred(char* line)
{
    if (!DeferredCount)
        return false;
    const std::size_t size = std::strlen(DeferredPool) + 1;
    std::memcpy(line, DeferredPool, size);
    std::memmove(DeferredPool, DeferredPool + size, DeferredUsed - size);
    DeferredUsed -= size;
    --DeferredCount;
    return true;
}

// ---------------------------------------------------------------------------
// Words of a line: only the space separates them, and a run of spaces counts
// as one. A word is shown where it stands in the line, not copied: a line can
// be long, and the commands read during a search nest on the stack.

struct Word {
    const char* text;
    std::size_t len;

    bool is(const char* s) const { return std::strlen(s) == len && !std::memcmp(text, s, len); }
};

struct Words {
    const char* p;

    explicit Words(const char* line) : p(line) {}

    // The next word; false when the line holds no more.
    bool next(Word* word)
    {
        while (*p == ' ')
            ++p;
        if (!*p)
            return false;
        word->text = p;
        while (*p && *p != ' ')
            ++p;
        word->len = std::size_t(p - word->text);
        return true;
    }
};

// The text after a command word at a fixed offset; empty for a shorter line.
const char* rest_at(const char* line, std::size_t offset)
{
    const std::size_t len = std::strlen(line);
    return line + (len < offset ? len : offset);
}

// A word read as a decimal number the way strtoll reads one: white space,
// a sign, the digits up to the first other character; saturated.
std::int64_t parse_int64(Word w)
{
    std::size_t i = 0;
    while (i < w.len && std::isspace(static_cast<unsigned char>(w.text[i])))
        ++i;
    bool negative = false;
    if (i < w.len && (w.text[i] == '+' || w.text[i] == '-'))
        negative = w.text[i++] == '-';
    const std::uint64_t cap = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    std::uint64_t v = 0;
    for (; i < w.len && w.text[i] >= '0' && w.text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(w.text[i] - '0');
        v = v > (cap - digit) / 10 ? cap : v * 10 + digit;
    }
    return negative ? (v == cap ? INT64_MIN : -std::int64_t(v)) : std::int64_t(v);
}

int parse_int(Word w)
{
    const std::int64_t v = parse_int64(w);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

void ensure_loaded()
{
    if (!B.initialized)
        load_fen(&B, START_FEN);
}

// ---------------------------------------------------------------------------
// Options

bool size_table_from_option()
{
    return tt_alloc(std::uint64_t(std::atoi(option_get("Hash"))) << 20, threads_zero);
}

void setoption(const char* line)
{
    char name[OptionNameSize];
    const char* value;
    if (!option_split_line(line, name, &value))
        return;

    if (!std::strcmp(name, "Hash")) {
        int mib;
        if (!option_value_in_range(option_find(name), value, &mib)) {
            std::printf("setoption(): invalid value \"%s\" for \"Hash\"\n", quoted(value));
            return;
        }
        // The size in force passed the same range check, or is the default.
        char old[16];
        std::snprintf(old, sizeof old, "%s", option_get("Hash"));
        option_set(name, value);
        if (!size_table_from_option()) {
            option_set(name, old);
            std::printf("setoption(): cannot allocate %d MiB for \"Hash\", keeping %s MiB\n", mib, old);
        }
        return;
    }
    const Option* o = option_find(name);
    int number = 0;
    // Every other spin takes a whole number in its range, or nothing changes.
    if (o && o->has_range && !option_value_in_range(o, value, &number)) {
        std::printf("setoption(): invalid value \"%s\" for \"%s\"\n", quoted(value), name);
        return;
    }
    if (!std::strcmp(name, "Threads")) {
        const int count = number;
        if (!threads_set(count)) {
            std::printf("setoption(): cannot start %d threads, keeping %d\n", count, threads_count());
            return;
        }
        option_set(name, value);
        return;
    }
    if (!option_set(name, value))
        return;
    if (!std::strcmp(name, "Verbose"))
        verbose = option_get_bool("Verbose");
}

void uci()
{
    std::printf("id name %s\n", EngineName);
    std::printf("id author %s\n", EngineAuthor);
    option_print_all();
    std::printf("uciok\n");
}

// ---------------------------------------------------------------------------
// Position

// Plays the coordinate move `word` if it is one of the legal moves.
bool play_checked(Board* b, const char* word)
{
    move list[MAX_MOVES];
    const move* end = gen_legal(b, list);
    for (const move* m = list; m != end; ++m) {
        char text[16];
        move_to_string(b, *m, text, false);
        if (!std::strcmp(text, word)) {
            play(b, *m);
            return true;
        }
    }
    return false;
}

void position(const char* line)
{
    const char* rest = rest_at(line, 9);
    const char* fen = std::strstr(rest, "fen ");
    const char* moves = std::strstr(rest, "moves ");

    char canonical[FEN_SIZE] = "";
    if (fen) {
        fen += 4;
        char dropped[256];
        const char* reason = fen_check(fen, canonical, dropped, int(sizeof dropped));
        const int shown = moves && moves > fen ? int(moves - fen) : int(std::strlen(fen));
        if (reason) {
            std::printf("position(): invalid FEN \"%s\": %s\n", quoted(fen, std::size_t(shown)), reason);
            return;
        }
        if (*dropped)
            std::printf("position(): FEN \"%s\": dropped %s\n", quoted(fen, std::size_t(shown)), dropped);
    }
    load_fen(&B, fen ? canonical : START_FEN);

    if (!moves)
        return;
    // The move list is walked in place, so that a line of any length is read
    // to its end.
    for (const char* p = moves + 6;;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            return;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        const int len = int(end - p);
        char word[8];
        std::snprintf(word, sizeof word, "%.*s", len, p);
        const int shown = len < 40 ? len : 40;
        if (B.st - B.game_stack >= MAX_GAME_MOVES) {
            std::printf("position(): move \"%s\" not played: the game may not exceed %d moves; rest of the line ignored\n",
                        quoted(p, std::size_t(shown)), MAX_GAME_MOVES);
            return;
        }
        if (len > 5 || !play_checked(&B, word)) {
            std::printf("position(): illegal move \"%s\"; rest of the line ignored\n", quoted(p, std::size_t(shown)));
            return;
        }
        p = end;
    }
}

// ---------------------------------------------------------------------------
// perft

void perft(const char* line)
{
    Words words(rest_at(line, 6));
    Word word;
    if (!words.next(&word)) {
        std::printf("perft(): missing depth\n");
        return;
    }
    const std::size_t sign = word.text[0] == '+' || word.text[0] == '-';
    bool number = word.len > sign && word.len - sign <= 9;
    for (std::size_t i = sign; i < word.len; ++i)
        number = number && word.text[i] >= '0' && word.text[i] <= '9';
    if (!number) {
        std::printf("perft(): invalid depth \"%s\"\n", quoted(word.text, word.len));
        return;
    }
    const int depth = parse_int(word);
    if (depth < 0) {
        std::printf("perft(): negative depth \"%s\"\n", quoted(word.text, word.len));
        return;
    }
    // Each level plays a move on the state stack; the game and a full-depth
    // search are what the stack is sized for.
    if (depth > MAX_PLY) {
        std::printf("perft(): depth \"%s\" is more than %d\n", quoted(word.text, word.len), MAX_PLY);
        return;
    }
    ensure_loaded();
    const std::uint64_t start = process_clock();
    const std::uint64_t n = ::perft(&B, depth, 0);
    std::printf("time(ms) = %ld\n", long(process_elapsed_ms(start)));
    std::printf("perft(%d) = %" PRIu64 "\n", depth, n);
}

// ---------------------------------------------------------------------------
// go

Handicap handicap_of_options()
{
    if (!option_get_bool("UCI_LimitStrength"))
        return Handicap{0, 0, 0};
    const Option* o = option_find("UCI_Elo");
    return handicap_for(std::atoi(option_get("UCI_Elo")), o->min, o->max);
}

// The move to ponder on after `m`: the table's move for the position after it
// (the principal variation's second move when it has one), or else its first
// legal move; none when the game ends there.
void ponder_reply(Board* b, move m, char* text)
{
    play(b, m);
    TTHit hit;
    move reply = NoMove;
    if (TT.count && tt_find(get_key(b), &hit) && !move_equal(tt_move(&hit), NoMove) && pv_move_is_legal(b, tt_move(&hit)))
        reply = tt_move(&hit);
    if (move_equal(reply, NoMove)) {
        move list[MAX_MOVES];
        if (gen_legal(b, list) != list)
            reply = list[0];
    }
    if (!move_equal(reply, NoMove))
        move_to_string(b, reply, text, false);
    undo(b);
}

// What a "go" line asks for.
struct GoRequest {
    std::int64_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, nodes = 0;
    int depth = 0;
    bool clock_given[2] = {};  // "wtime" (White) and "btime" (Black) were sent
    bool infinite = false, ponder = false;
};

// Takes in a "go" line: makes ready the table it will search with, then reads
// its parameters.  False, after a diagnostic, when there is nothing to search.
bool parse_go(Words& words, GoRequest* go)
{
    if (!size_table_from_option() && !TT.count) {
        // Not even the configured table can be had: search with what fits.
        for (std::uint64_t mib = 16; !TT.count && mib; mib /= 2)
            tt_alloc(mib << 20);
        std::printf("parse_go(): cannot allocate the table for \"Hash\", searching with %" PRIu64 " MiB\n",
                    TT.count * sizeof(TTEntry) >> 20);
        if (!TT.count)
            return false;
    }

    static constexpr const char* Params[] = {"wtime", "btime", "winc", "binc", "movetime", "nodes", "depth"};
    std::int64_t* const targets[] = {&go->wtime, &go->btime, &go->winc, &go->binc, &go->movetime, &go->nodes};
    for (Word word; words.next(&word);) {
        int param = -1;
        for (int i = 0; i < 7; ++i)
            if (word.is(Params[i]))
                param = i;
        if (param < 0) {
            if (word.is("infinite"))
                go->infinite = true;
            else if (word.is("ponder") && option_get_bool("Ponder"))
                go->ponder = true;
            else
                std::printf("parse_go(): unknown parameter \"%s\"\n", quoted(word.text, word.len));
            continue;
        }
        Word value;
        if (!words.next(&value)) {
            std::printf("parse_go(): missing argument for \"%s\"\n", Params[param]);
            return false;
        }
        if (param < 2)
            go->clock_given[param] = true;
        if (param == 6)
            go->depth = parse_int(value);
        else if (param == 5)
            go->nodes = parse_int64(value);
        else
            *targets[param] = parse_int(value);
    }
    return true;
}

// Waking the helpers and waiting for them to wind down costs well under a
// millisecond on an idle machine, but can take a hundred where more threads
// run than there are cores (a tournament playing many games at once): with
// little on the clock beyond the budget, the main thread searches alone.
constexpr std::int64_t HelpersClockReserveMs = 200;

int threads_for_clock(std::int64_t time, std::int64_t budget, bool clock_given)
{
    return clock_given && time - budget < HelpersClockReserveMs ? 1 : threads_count();
}

void go(Words& words)
{
    // The clock runs from the moment "go" arrives: sizing the table counts too.
    const std::int64_t go_start = wall_time_ms();
    GoRequest r;
    if (!parse_go(words, &r))
        return;

    ensure_loaded();
    const bool white = B.turn == White;
    const std::int64_t time = white ? r.wtime : r.btime;
    std::int64_t budget = go_budget(time, white ? r.winc : r.binc, r.movetime, r.clock_given[B.turn]);
    const int threads = threads_for_clock(time, budget, r.clock_given[B.turn]);
    if (budget > 0) {
        const std::int64_t spent = wall_time_ms() - go_start;
        budget = budget > spent ? budget - spent : 1;
    }
    StopReceived = false;
    Searching = true;
    Pondering = r.ponder;
    PonderBudget = budget;
    const int wanted = std::atoi(option_get("MultiPV"));
    SearchLimits limits = {r.ponder ? 0 : budget, r.nodes > 0 ? std::uint64_t(r.nodes) : 0, r.depth, wanted,
                           wanted > 1 ? wanted : 0};
    const Handicap handicap = handicap_of_options();
    if (handicap.lines) {
        limits.lines = wanted > handicap.lines ? wanted : handicap.lines;
        if (!limits.node_limit || limits.node_limit > handicap.nodes)
            limits.node_limit = handicap.nodes;
    }
    move m = threads_search(&B, limits, poll_input, threads);
    if (handicap.lines)
        m = weaker_choice(m, handicap);
    // In infinite mode the answer waits for "stop", and while pondering for
    // "ponderhit" or "stop", however the search ended; the lines read
    // meanwhile are served as during the search.
    while ((r.infinite || Pondering) && !StopReceived && !QuitRequested)
        if (!loop_step())
            QuitRequested = true;
    Searching = false;
    Pondering = false;

    char text[16] = "0000";
    if (!move_equal(m, NoMove))
        move_to_string(&B, m, text, false);
    char reply[16] = "";
    if (option_get_bool("Ponder") && !move_equal(m, NoMove))
        ponder_reply(&B, m, reply);
    if (*reply)
        std::printf("bestmove %s ponder %s\n", text, reply);
    else
        std::printf("bestmove %s\n", text);
}

// "ponderhit": the opponent played the expected move, so the search goes on
// as a search of its own, with the clock of its "go" from now on.
void ponderhit()
{
    if (!Pondering)
        return;
    Pondering = false;
    // A budget at or below zero (a clock nearly run out) stops the search at
    // its next look at the clock; only zero means no limit.
    if (PonderBudget != 0)
        Search.time_limit = wall_time_ms() - Search.start_time + PonderBudget;
}

// Commands that touch the board or the table a search is using.
bool disturbs_search(Word cmd, const char* line)
{
    static constexpr const char* Deferrable[] = {"go", "position", "ucinewgame", "perft", "eval"};
    for (const char* d : Deferrable)
        if (cmd.is(d))
            return true;
    if (!cmd.is("setoption"))
        return false;
    char name[OptionNameSize];
    const char* value;
    return option_split_line(line, name, &value) && (!std::strcmp(name, "Hash") || !std::strcmp(name, "Threads"));
}

void drain_deferred()
{
    // Never nested: the lines it runs defer what they read while searching.
    static char line[LINE_SIZE];
    while (!QuitRequested && take_deferred(line))
        if (!loop_step(line))
            QuitRequested = true;
}

// ---------------------------------------------------------------------------
// Benchmark

struct BenchPosition {
    const char* fen;
    int depth;
};

constexpr BenchPosition BenchPositions[] = {
    {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6", 12},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 9},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 12},
    {"4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19", 11},
    {"rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14", 10},
    {"r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14", 11},
    {"r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15", 11},
    {"r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13", 11},
    {"r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16", 10},
    {"4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17", 11},
    {"2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11", 11},
    {"r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16", 11},
    {"3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22", 11},
    {"r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18", 11},
    {"4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22", 12},
    {"3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26", 12},
    {"", 0},
};

constexpr std::uint64_t BENCH_HASH = 48ull << 20;

Board BenchBoard;

}  // namespace

std::int64_t go_budget(std::int64_t time, std::int64_t inc, std::int64_t movetime, bool clock_given)
{
    if (time + inc >= 1) {
        const std::int64_t share = inc + time / 40, reserve = time - 25;
        const std::int64_t budget = share < reserve ? share : reserve;
        // A budget of exactly 0 would read as no limit at all.
        return budget == 0 ? 1 : budget;
    }
    if (movetime)
        return movetime;
    // A clock at zero or below (a GUI's lag) must not mean thinking forever.
    return clock_given ? 1 : 0;
}

std::uint64_t bench()
{
    tt_alloc(BENCH_HASH);
    verbose = false;
    std::uint64_t total = 0;
    Searching = Benchmarking = true;
    for (const BenchPosition* p = BenchPositions; *p->fen && !QuitRequested; ++p) {
        std::printf("fen: %s, depth: %d\n", p->fen, p->depth);
        load_fen(&BenchBoard, p->fen);
        // One thread, whatever "Threads" says: the total is the signature.
        threads_search(&BenchBoard, SearchLimits{0, 0, p->depth, 1, 0}, poll_input, 1);
        total += threads_nodes();
        // Each position starts from an empty table; after the last, it is freed.
        if (*p[1].fen)
            tt_clear();
    }
    Searching = Benchmarking = false;
    tt_free();
    return total;
}

// Each command runs in the function named after it, the name its diagnostics
// begin with.
bool loop_step(const char* line)
{
    Words words(line);
    Word cmd;
    if (!words.next(&cmd))
        return false;
    if (Searching && disturbs_search(cmd, line)) {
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
        load_fen(&B, START_FEN);
        strength_reseed();
    }
    else if (cmd.is("position"))
        position(line);
    else if (cmd.is("isready")) {
        // A GUI asks before its first "go": the table is made ready now, so
        // that the search's clock does not pay for it. A failure is reported
        // by the "go" that needs the table.
        if (!Searching)
            size_table_from_option();
        std::printf("readyok\n");
    }
    else if (cmd.is("quit"))
        return false;
    else if (cmd.is("stop")) {
        Search.stop.store(true, std::memory_order_relaxed);
        StopReceived = true;
    } else if (cmd.is("ponderhit") && option_get_bool("Ponder"))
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
    const int level = Searching ? 1 : 0;
    assert(!InUse[level]);
    char* const line = Lines[level];
    std::uint64_t length;
    const LineRead read = read_line(line, &length);
    LastLineEndedLoop = false;
    if (read == LineRead::End)
        return false;
    if (read == LineRead::TooLong) {
        std::printf("loop_step(): line of %" PRIu64 " characters refused, the limit is %d\n", length, LINE_SIZE - 1);
        return true;
    }
    InUse[level] = true;
    bool go_on = loop_step(line);
    InUse[level] = false;
    LastLineEndedLoop = !go_on;
    if (!Searching) {
        go_on = go_on && !QuitRequested;
        if (go_on)
            drain_deferred();
        go_on = go_on && !QuitRequested;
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
        if (Benchmarking && input_exhausted())
            return;
        if (!loop_step()) {
            if (Benchmarking && input_exhausted() && !LastLineEndedLoop)
                return;
            Search.stop.store(true, std::memory_order_relaxed);
            QuitRequested = true;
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
    InHead = InTail = 0;
    InEnded = false;
    DeferredUsed = 0;
    DeferredCount = 0;
    QuitRequested = false;
    StopReceived = false;
    Pondering = false;
    strength_reseed();
    LastLineEndedLoop = false;
    Searching = Benchmarking = false;
    B.initialized = false;
}

void command_loop()
{
    if (QuitRequested)
        return;
    drain_deferred();
    while (!QuitRequested && loop_step()) {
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
        const std::uint64_t total = bench();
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
