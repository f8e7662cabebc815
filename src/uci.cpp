#include "uci.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval.h"
#include "movegen.h"
#include "platform.h"
#include "psq.h"
#include "search.h"
#include "tt.h"
#include "uci_option.h"

Board B;

namespace {

constexpr const char* EngineName = "Pellark 3.0 QV";
constexpr const char* EngineAuthor = "Edvin Skarrow";

bool Searching = false;      // a "go" or the benchmark is running
bool QuitRequested = false;  // "quit" or end of input arrived during a search

// ---------------------------------------------------------------------------
// Standard input, read into a buffer of our own so that characters already
// taken from the operating system count as pending.

char InBuf[65536];
int InHead = 0, InTail = 0;
bool InEnded = false;
bool LineWasCut = false;  // the line last read was cut at the buffer size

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

// Reads one line of at most size - 1 characters; a longer line is cut and its
// rest read as the next line. A CR that ends the line goes with the newline.
bool read_line(char* line, int size, bool* continuation)
{
    int len = 0;
    bool ended_by_newline = false;
    *continuation = LineWasCut;
    for (;;) {
        if (InHead == InTail && !fill_input()) {
            if (len == 0)
                return false;
            ended_by_newline = true;  // the end of input closes the last line
            break;
        }
        const char c = InBuf[InHead++];
        if (c == '\n') {
            ended_by_newline = true;
            break;
        }
        line[len++] = c;
        if (len == size - 1) {
            // A newline right after a full line still belongs to it, not to an
            // empty line of its own (which would end the program).
            if ((InHead < InTail || fill_input()) && InBuf[InHead] == '\n') {
                ++InHead;
                ended_by_newline = true;
            }
            break;
        }
    }
    LineWasCut = !ended_by_newline;
    if (ended_by_newline && len > 0 && line[len - 1] == '\r')
        --len;
    line[len] = '\0';
    return true;
}

// ---------------------------------------------------------------------------
// Commands that would disturb a running search are kept and run after it.

constexpr int DeferredMax = 64;
char Deferred[DeferredMax][LINE_SIZE];
int DeferredFirst = 0, DeferredCount = 0;

void defer(const char* line)
{
    if (DeferredCount == DeferredMax) {
        std::printf("loop_step(): too many commands waiting for the search to end, \"%.40s\" dropped\n", line);
        return;
    }
    std::snprintf(Deferred[(DeferredFirst + DeferredCount) % DeferredMax], LINE_SIZE, "%s", line);
    ++DeferredCount;
}

bool take_deferred(char* line)
{
    if (!DeferredCount)
        return false;
    std::memcpy(line, Deferred[DeferredFirst], LINE_SIZE);
    DeferredFirst = (DeferredFirst + 1) % DeferredMax;
    --DeferredCount;
    return true;
}

// ---------------------------------------------------------------------------
// Words of a line: only the space separates them, and a run of spaces counts
// as one.

struct Words {
    char buf[LINE_SIZE];
    char* p;

    explicit Words(const char* line)
    {
        std::snprintf(buf, sizeof buf, "%s", line);
        p = buf;
    }

    const char* next()
    {
        while (*p == ' ')
            ++p;
        if (!*p)
            return nullptr;
        char* word = p;
        while (*p && *p != ' ')
            ++p;
        if (*p)
            *p++ = '\0';
        return word;
    }
};

// The text after a command word at a fixed offset; empty for a shorter line.
const char* rest_at(const char* line, std::size_t offset)
{
    const std::size_t len = std::strlen(line);
    return line + (len < offset ? len : offset);
}

std::int64_t parse_int64(const char* s)
{
    const long long v = std::strtoll(s, nullptr, 10);
    return std::int64_t(v);
}

int parse_int(const char* s)
{
    const std::int64_t v = parse_int64(s);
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
    return tt_alloc(std::uint64_t(std::atoi(option_get("Hash"))) << 20);
}

void cmd_setoption(const char* line)
{
    char name[LINE_SIZE], value[LINE_SIZE];
    if (!option_split_line(line, name, value, LINE_SIZE))
        return;

    if (!std::strcmp(name, "Hash")) {
        int mib;
        if (!option_value_in_range(option_find(name), value, &mib)) {
            std::printf("setoption(): invalid value \"%s\" for \"Hash\"\n", value);
            return;
        }
        char old[LINE_SIZE];
        std::snprintf(old, sizeof old, "%s", option_get("Hash"));
        option_set(name, value);
        if (!size_table_from_option()) {
            option_set(name, old);
            std::printf("setoption(): cannot allocate %d MiB for \"Hash\", keeping %s MiB\n", mib, old);
        }
        return;
    }
    if (!option_set(name, value))
        return;
    if (!std::strcmp(name, "Verbose"))
        verbose = option_get_bool("Verbose");
}

void cmd_uci()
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

void cmd_position(const char* line)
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
            std::printf("position(): invalid FEN \"%.*s\": %s\n", shown, fen, reason);
            return;
        }
        if (*dropped)
            std::printf("position(): FEN \"%.*s\": dropped %s\n", shown, fen, dropped);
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
            std::printf("position(): move \"%.*s\" not played: the game may not exceed %d moves; rest of the line ignored\n",
                        shown, p, MAX_GAME_MOVES);
            return;
        }
        if (len > 5 || !play_checked(&B, word)) {
            std::printf("position(): illegal move \"%.*s\"; rest of the line ignored\n", shown, p);
            return;
        }
        p = end;
    }
}

// ---------------------------------------------------------------------------
// perft

void cmd_perft(const char* line)
{
    Words words(rest_at(line, 6));
    const char* word = words.next();
    if (!word) {
        std::printf("perft(): missing depth\n");
        return;
    }
    const char* digits = word + (*word == '+' || *word == '-');
    bool number = *digits && std::strlen(digits) <= 9;
    for (const char* c = digits; *c; ++c)
        number = number && *c >= '0' && *c <= '9';
    if (!number) {
        std::printf("perft(): invalid depth \"%s\"\n", word);
        return;
    }
    const int depth = std::atoi(word);
    if (depth < 0) {
        std::printf("perft(): negative depth \"%s\"\n", word);
        return;
    }
    // Each level plays a move on the state stack; the game and a full-depth
    // search are what the stack is sized for.
    if (depth > MAX_PLY) {
        std::printf("perft(): depth \"%s\" is more than %d\n", word, MAX_PLY);
        return;
    }
    ensure_loaded();
    const std::uint64_t start = process_clock();
    const std::uint64_t n = perft(&B, depth, 0);
    std::printf("time(ms) = %ld\n", long(process_elapsed_ms(start)));
    std::printf("perft(%d) = %" PRIu64 "\n", depth, n);
}

// ---------------------------------------------------------------------------
// go

void cmd_go(Words& words)
{
    // The clock runs from the moment "go" arrives: sizing the table counts too.
    const std::int64_t go_start = wall_time_ms();
    if (!size_table_from_option() && !TT.count) {
        // Not even the configured table can be had: search with what fits.
        for (std::uint64_t mib = 16; !TT.count && mib; mib /= 2)
            tt_alloc(mib << 20);
        std::printf("parse_go(): cannot allocate the table for \"Hash\", searching with %" PRIu64 " MiB\n",
                    TT.count * sizeof(TTEntry) >> 20);
        if (!TT.count)
            return;
    }

    std::int64_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, nodes = 0;
    int depth = 0;
    static constexpr const char* Params[] = {"wtime", "btime", "winc", "binc", "movetime", "nodes", "depth"};
    std::int64_t* const targets[] = {&wtime, &btime, &winc, &binc, &movetime, &nodes};
    bool clock_given[2] = {};  // "wtime" (White) and "btime" (Black) were sent

    for (const char* word; (word = words.next());) {
        int param = -1;
        for (int i = 0; i < 7; ++i)
            if (!std::strcmp(word, Params[i]))
                param = i;
        if (param < 0) {
            if (std::strcmp(word, "infinite"))
                std::printf("parse_go(): unknown parameter \"%s\"\n", word);
            continue;
        }
        const char* value = words.next();
        if (!value) {
            std::printf("parse_go(): missing argument for \"%s\"\n", word);
            return;
        }
        if (param < 2)
            clock_given[param] = true;
        if (param == 6)
            depth = parse_int(value);
        else if (param == 5)
            nodes = parse_int64(value);
        else
            *targets[param] = parse_int(value);
    }

    ensure_loaded();
    const bool white = B.turn == White;
    std::int64_t budget = go_budget(white ? wtime : btime, white ? winc : binc, movetime, clock_given[B.turn]);
    if (budget > 0) {
        const std::int64_t spent = wall_time_ms() - go_start;
        budget = budget > spent ? budget - spent : 1;
    }
    Searching = true;
    const move m = id_loop(&B, budget, nodes > 0 ? std::uint64_t(nodes) : 0, depth);
    Searching = false;

    char text[16] = "0000";
    if (!move_equal(m, NoMove))
        move_to_string(&B, m, text, false);
    std::printf("bestmove %s\n", text);
}

// Commands that touch the board or the table a search is using.
bool disturbs_search(const char* cmd, const char* line)
{
    static constexpr const char* Deferrable[] = {"go", "position", "ucinewgame", "perft", "eval"};
    for (const char* d : Deferrable)
        if (!std::strcmp(cmd, d))
            return true;
    if (std::strcmp(cmd, "setoption"))
        return false;
    char name[LINE_SIZE], value[LINE_SIZE];
    return option_split_line(line, name, value, LINE_SIZE) && !std::strcmp(name, "Hash");
}

void drain_deferred()
{
    char line[LINE_SIZE];
    while (!QuitRequested && take_deferred(line))
        if (!execute_line(line))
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
    Searching = true;
    for (const BenchPosition* p = BenchPositions; *p->fen && !QuitRequested; ++p) {
        std::printf("fen: %s, depth: %d\n", p->fen, p->depth);
        load_fen(&BenchBoard, p->fen);
        id_loop(&BenchBoard, 0, 0, p->depth);
        total += Search.nodes;
        tt_clear();
    }
    Searching = false;
    tt_free();
    return total;
}

bool execute_line(const char* line)
{
    Words words(line);
    const char* cmd = words.next();
    if (!cmd)
        return false;
    if (Searching && disturbs_search(cmd, line)) {
        defer(line);
        return true;
    }

    if (!std::strcmp(cmd, "go"))
        cmd_go(words);
    else if (!std::strcmp(cmd, "uci"))
        cmd_uci();
    else if (!std::strcmp(cmd, "setoption"))
        cmd_setoption(line);
    else if (!std::strcmp(cmd, "ucinewgame"))
        load_fen(&B, START_FEN);
    else if (!std::strcmp(cmd, "position"))
        cmd_position(line);
    else if (!std::strcmp(cmd, "isready"))
        std::printf("readyok\n");
    else if (!std::strcmp(cmd, "quit"))
        return false;
    else if (!std::strcmp(cmd, "stop"))
        Search.stop = true;
    else if (!std::strcmp(cmd, "eval")) {
        ensure_loaded();
        print_board(&B);
        print_eval(&B);
    } else if (!std::strcmp(cmd, "perft"))
        cmd_perft(line);
    else
        std::printf("loop_step(): unknown command \"%s\"\n", cmd);
    return true;
}

bool loop_step()
{
    char line[LINE_SIZE];
    bool continuation;
    if (!read_line(line, LINE_SIZE, &continuation))
        return false;
    // The rest of a cut line runs as a line of its own, but a rest without a
    // word (spaces) does not end the program as an empty line would.
    Words words(line);
    if (continuation && !words.next())
        return true;
    bool go_on = execute_line(line);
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
    while (!Search.stop) {
        if (!input_pending())
            return;
        if (!loop_step()) {
            Search.stop = true;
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
    LineWasCut = false;
    DeferredFirst = DeferredCount = 0;
    QuitRequested = false;
    Searching = false;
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
        std::printf("nodes = %" PRIu64 "\ttime = %f\n", total, double(process_elapsed_seconds(start)));
    } else
        std::printf("\n%s by %s\n", EngineName, EngineAuthor);
    std::printf("A UCI chess engine: type \"uci\" for its options, \"quit\" to leave.\n\n");

    B.initialized = false;
    command_loop();
    tt_free();
    option_free_all();
    return 0;
}
