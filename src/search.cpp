// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "search.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "clock.h"
#include "eval.h"
#include "movesort.h"
#include "platform.h"
#include "tt.h"

SearchControl Search;
bool verbose = true;

namespace {

// Nodes beyond this ply are not searched: they score as draws.
constexpr int MaxSearchPly = MAX_PLY - 2;
// Every ply of the deepest line holds a node's move list on the stack, with
// the rest of its frame; below the root lie the command loop and the
// iterative deepening, above the last ply the move ordering and the printing.
// All of it must fit the smallest stack a search runs on (WebAssembly's, fixed
// when the module is linked).
constexpr std::size_t PlyFrameBytes = sizeof(MoveSortList) + 512;
constexpr std::size_t OutsideFramesBytes = std::size_t(64) << 10;
static_assert(MAX_PLY * PlyFrameBytes + OutsideFramesBytes <= PlatformStackBytes, "the deepest search fits the stack");
// The limits and pending input are looked at once per this many nodes.
constexpr std::uint64_t CheckInterval = 512;
static_assert((CheckInterval & (CheckInterval - 1)) == 0, "tested with a mask");
// "info currmove" lines only once the search has run a while.
constexpr std::uint64_t CurrmoveMinNodes = 4095;
// Aspiration: from this depth on, the next iteration starts in a window this
// wide around the last score, widened by half again after every failure.
constexpr int AspirationMinDepth = 4;
constexpr int AspirationDelta = 16;

inline int max_int(int a, int b) { return a > b ? a : b; }
inline int min_int(int a, int b) { return a < b ? a : b; }

inline void count_node(SearchThread* t)
{
    if ((++t->nodes & (CheckInterval - 1)) == 0)
        check_limits(t);
}

void clear_node(SearchInfo* si)
{
    si->best = NoMove;
    si->m = NoMove;
    si->tt_move = NoMove;
    si->reduction = 0;
}

// No line from here can do better than mating at the next ply or worse than
// being mated now: narrow the window to that; an empty window ends the node.
bool mate_distance_cut(int* alpha, int* beta, int ply)
{
    *alpha = max_int(*alpha, ply - MATE);
    *beta = min_int(*beta, MATE - ply - 1);
    return *alpha >= *beta;
}

// What the table's answer for a node depends on.
struct ProbedNode {
    int beta;
    int depth;
    int ply;
    bool is_pv;
    bool in_check;
    bool quiescence;
};

// Probes the table; sets the node's static evaluation and table move. Returns
// true with `cut` set when the entry ends the node. A quiescence node takes any
// entry's move and may be cut even at the root; a full node takes only moves of
// full-depth entries.
inline bool probe(SearchThread* t, const ProbedNode& node, SearchInfo* si, int* eval, int* cut)
{
    Board* const B = t->B;
    const int beta = node.beta, depth = node.depth, ply = node.ply;
    const bool is_pv = node.is_pv, in_check = node.in_check, quiescence = node.quiescence;
    // Evaluated before the table is read, though a hit brings its own value:
    // the slot the parent asked for arrives meanwhile, and most nodes that
    // are not cut by the table need the evaluation anyway.
    const std::uint64_t key = get_key(B);
    const int static_eval = in_check ? -INF : calc_eval(B, key, t->caches);
    TTHit hit;
    if (!tt_find(key, &hit)) {
        *eval = static_eval;
        return false;
    }
    const TTHit* e = &hit;
    if (quiescence || e->depth > 0)
        si->tt_move = tt_move(e);
    *eval = e->eval;
    if (!quiescence && ply == 0)
        return false;

    const int s = score_from_tt(e->score, ply), type = tt_type(e);
    bool cuts;
    if (is_pv)
        cuts = e->depth >= depth && type == Exact;
    else if (e->depth < depth && s < max_int(beta, MATE_BOUND + 1) && s >= min_int(beta, -MATE_BOUND - 1))
        cuts = false;  // too shallow, and not a mate score beyond the window
    else
        cuts = (type == Lower && s >= beta) || (type == Upper && s < beta);
    if (cuts)
        *cut = s;
    return cuts;
}

int bound_type(int alpha_arg, int beta, int best_score)
{
    return alpha_arg >= best_score ? Upper : best_score >= beta ? Lower : Exact;
}

// play_searched, and where the guess of the child's key was wrong (after a
// null move, a change of castling rights or a double push) the right slot and
// cached value start loading now.
inline void play_and_prefetch(SearchThread* t, move m)
{
    Board* const B = t->B;
    const int crights = B->st->crights;
    play_searched(B, m);
    if (move_equal(m, NoMove) || B->st->crights != crights || B->st->epsq != NoSquare) {
        const std::uint64_t key = get_key(B);
        tt_prefetch(key);
        eval_prefetch(t->caches, key);
    }
}

// ---------------------------------------------------------------------------
// Pruning before the move loop

// Razoring and the static null move look at the last three plies only.
constexpr int ShallowDepth = 3;
// Razoring: this far below alpha, a quiescence search decides whether the
// node is worth a full search.
constexpr int RazorMargin = 170;
inline int razor_margin(int depth) { return RazorMargin + (PawnValue * (depth - 1)) / 4; }
// Static null move: this far above beta, the side to move is assumed to keep
// its advantage whatever the opponent does.
constexpr int StaticNullBase = 140, StaticNullPerPly = 200;
inline int static_null_margin(int depth) { return StaticNullPerPly * depth + StaticNullBase; }
// Null move: a reduction of 4 plies, half the depth in deep nodes.
constexpr int NullMoveR = 4;
constexpr int NullMoveHalvingDepth = 7;

// The null move's reduction at this depth, or 0 when no null move is tried: a
// side whose non-pawn piece-square sum (king included) is zero risks
// zugzwang, and the last ply never tries it.
int null_move_reduction(const Board* B, int depth)
{
    if (B->st->piece_psq[B->turn] == 0)
        return 0;
    if (depth <= ShallowDepth)
        return depth > 1 ? NullMoveR : 0;
    return depth > NullMoveHalvingDepth ? depth / 2 : NullMoveR;
}

// Razoring, the static null move and the null move, in that order, for a
// non-PV node outside check whose beta is no mate score. True, with the
// node's score in `score`, when one of them ends the node; razoring may
// instead take one ply off `depth`.
bool prune_node(SearchThread* t, int alpha, int beta, int* depth, int ply, int eval, SearchInfo* si, int* score)
{
    Board* const B = t->B;
    if (*depth <= ShallowDepth) {
        if (eval + razor_margin(*depth) <= alpha) {
            const int s = qsearch(t, alpha, beta, 0, ply + 1, false, si + 1);
            if (s <= alpha) {
                if (*depth == 1) {
                    *score = s;
                    return true;
                }
                --*depth;
            }
        }
        const int margin = static_null_margin(*depth);
        if (eval - margin >= beta) {
            *score = eval - margin;
            return true;
        }
    }

    // Shallow nodes try the null move even below beta: the reduction already
    // drops them into the quiescence search.
    const int R = null_move_reduction(B, *depth);
    if (R && (R >= *depth || eval >= beta)) {
        play_and_prefetch(t, NoMove);
        const int s = -search(t, -beta, -alpha, *depth - R, ply + 1, false, si + 1);
        undo(B);
        if (s >= beta) {
            // A mate seen behind a pass is no proof of a mate.
            *score = s > MATE_BOUND ? beta : s;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Internal iterative deepening

constexpr int IIDDepth[2] = {7, 4};  // [is_pv]: the least depth that tries it
constexpr int IIDReductionPV = 2;     // a PV node searches two plies less, others half the depth
constexpr int IIDMargin = PawnValue;  // a non-PV node must be near beta

// Without a table move, a shallower search of the same node finds one.
void internal_deepening(SearchThread* t, int alpha, int beta, int depth, int ply, bool is_pv, bool in_check, int eval,
                        SearchInfo* si)
{
    if (is_pv)
        search(t, alpha, beta, depth - IIDReductionPV, ply, true, si);
    else if (!in_check && eval + IIDMargin >= beta)
        search(t, alpha, beta, depth / 2, ply, false, si);
    else
        return;
    si->tt_move = si->best;
}

// ---------------------------------------------------------------------------
// Per-move decisions

// The child's table slot and cached value start loading as soon as the move
// is known to be searched: the exchange tests and reductions before it is
// played leave them more time to arrive than play would.
inline void prefetch_child(const SearchThread* t, move m)
{
    const Board* const B = t->B;
    const std::uint64_t key = key_after(B, m);
    tt_prefetch(key);
    eval_prefetch(t->caches, key);
}

// Futility pruning at the last ply and delta pruning in the quiescence search:
// a move whose gain cannot lift the evaluation past alpha by this margin is
// not searched.
constexpr int FutilityMargin = 100;
constexpr int DeltaMargin = 50;

// What a capture or promotion puts on the board, in endgame values.
int move_gain(move m)
{
    int gain = Material[Endgame][m.capture];
    if (is_en_passant(m))
        gain += Material[Endgame][Pawn];
    else if (m.promotion != NoPiece)
        gain += Material[Endgame][m.promotion] - PawnValue;
    return gain;
}

// One ply more for a forced reply, a discovered check, or a direct check
// that does not lose the checking piece.
bool extends(const Board* B, MoveSortList* msl, move m)
{
    return msl->count == 1 || m.check == DiscoveredCheck || (m.check == DirectCheck && msl_see(B, msl) >= 0);
}

bool is_passer_push(const Board* B, MoveSortList* msl, move m)
{
    if (m.piece != Pawn || msl_see(B, msl) < 0)
        return false;
    const int us = B->turn, them = opp_color(us), tsq = m.tsq;
    const bool far_half = us == White ? rank(tsq) >= Rank5 : rank(tsq) <= Rank4;
    return far_half && !(B->b[them][Pawn] & PassedPawnMask[us][tsq]) && !(B->b[us][Pawn] & SquaresInFront[us][tsq]);
}

// Late-move reduction of the n-th move handed out (n > 1): killers and pushes
// of passed pawns are never reduced, losing captures by one ply, quiet moves
// with a bad record by one ply early in the list and two from the LateMove-th
// on (castling one).
constexpr int LateMove = 4;
int late_move_reduction(const SearchThread* t, const SearchInfo* si, MoveSortList* msl, move m, int n)
{
    const Board* const B = t->B;
    if (move_equal(m, si->killer[0]) || move_equal(m, si->killer[1]) || is_passer_push(B, msl, m))
        return 0;
    if (is_cop(m))
        return msl_see(B, msl) < 0 ? 1 : 0;
    const int h = get_history(&t->history, B, m);
    if (h < 0 || (h == 0 && msl_see(B, msl) < 0))
        return is_castling(m) || n < LateMove ? 1 : 2;
    return 0;
}

// Principal-variation search of one move already played: the first move of a
// PV node gets the open window; the others a null window at the reduced
// depth, then the open window if they beat alpha, then the full depth if a
// reduced move reaches beta.
int search_move(SearchThread* t, int alpha, int beta, int depth, int ply, bool is_pv, bool first, SearchInfo* si)
{
    if (is_pv && first)
        return -search(t, -beta, -alpha, depth, ply + 1, true, si + 1);
    const int r = si->reduction;
    int s = -search(t, -alpha - 1, -alpha, depth - r, ply + 1, false, si + 1);
    if (s > alpha)
        s = -search(t, -beta, -alpha, depth - r, ply + 1, is_pv, si + 1);
    if (s >= beta && r > 0)
        s = -search(t, -beta, -alpha, depth, ply + 1, is_pv, si + 1);
    return s;
}

// A quiet best move becomes a killer and gains history; every quiet move
// handed out before it loses as much.
void reward_quiet_best(SearchThread* t, SearchInfo* si, const MoveSortList* msl, int best_idx, int depth)
{
    Board* const B = t->B;
    assert(move_equal(si->best, msl_move(msl, best_idx)));
    const int bonus = depth * depth;
    update_killers(si, si->best);
    history_update(&t->history, B, si->best, bonus);
    for (int i = 0; i < best_idx; ++i)
        if (!is_cop(msl_move(msl, i)))
            history_update(&t->history, B, msl_move(msl, i), -bonus);
}

bool root_move_excluded(const SearchReport* r, move m)
{
    for (int i = 0; i < r->excluded_count; ++i)
        if (move_equal(r->excluded[i], m))
            return true;
    return false;
}

// The root ends the whole search itself once the answer cannot change: a
// single legal move, or a mate within the iteration's depth.
bool root_is_decided(int move_count, int best_score, int depth)
{
    return move_count == 1 || best_score >= MATE - depth || best_score <= depth - MATE;
}

void print_currmove(const Board* B, move m, int n)
{
    char text[16];
    move_to_string(B, m, text, false);
    std::printf("info currmove %s currmovenumber %d\n", text, n);
}

}  // namespace

bool alpha_beta_ok(int alpha, int beta, bool is_pv)
{
    return alpha >= -INF && alpha < beta && beta <= INF && (is_pv || beta == alpha + 1);
}

void check_limits(SearchThread* t)
{
    // A helper only lets the main thread see how far it has come.
    if (!t->report) {
        t->nodes_published.store(std::uint32_t(t->nodes / CheckInterval), std::memory_order_relaxed);
        return;
    }
    if (Search.node_limit && search_nodes(t) >= Search.node_limit) {
        search_stop();
        return;
    }
    if (time_is_up(Search.start_time, Search.time_limit)) {
        search_stop();
        return;
    }
    if (t->report->poll_input)
        t->report->poll_input();
}

int search(SearchThread* t, int alpha, int beta, int depth, int ply, bool is_pv, SearchInfo* si)
{
    Board* const B = t->B;
    if (depth <= 0)
        return qsearch(t, alpha, beta, depth, ply, is_pv, si);
    assert(alpha_beta_ok(alpha, beta, is_pv));
    assert(depth > 0 && ply >= 0);
    const bool in_check = board_is_check(B);

    // Draws and the ply limit; the root is searched even in a drawn position.
    if (board_is_draw(B)) {
        if (ply != 0)
            return 0;
    } else if (ply > MaxSearchPly)
        return 0;
    clear_node(si);
    count_node(t);

    // Mate distance pruning.
    const int alpha_arg = alpha;
    if (mate_distance_cut(&alpha, &beta, ply))
        return alpha;

    // Transposition table: the static evaluation, the move to try first, and
    // perhaps the score.
    int eval, score;
    if (probe(t, {beta, depth, ply, is_pv, in_check, false}, si, &eval, &score))
        return score;

    // Razoring, static null move, null move.
    if (!is_pv && !in_check && !is_mate_score(beta) && prune_node(t, alpha, beta, &depth, ply, eval, si, &score))
        return score;

    // Internal iterative deepening.
    if (depth >= IIDDepth[is_pv] && move_equal(si->tt_move, NoMove))
        internal_deepening(t, alpha, beta, depth, ply, is_pv, in_check, eval, si);

    // The move loop.
    MoveSortList msl;
    msl_init(B, &msl, MSL_ALL, si, &t->history);
    int best_score = -INF, best_idx = -1;
    const bool futile = depth == 1 && !is_pv;
    const int futility_base = eval + FutilityMargin;
    int skipped = 0;  // root moves of earlier lines, left out of this one

    while (alpha < beta && msl.idx < msl.count) {
        const move m = msl_next(B, &msl);
        if (ply == 0 && t->report && t->report->excluded_count && root_move_excluded(t->report, m)) {
            ++skipped;
            continue;
        }
        if (ply == 0 && move_equal(t->first_root_move, NoMove))
            t->first_root_move = m;
        if (stopped())
            return best_score;
        si->m = m;
        const int n = msl.idx - skipped;
        if (ply == 0 && t->report && verbose && t->nodes > CurrmoveMinNodes)
            print_currmove(B, m, n);

        // Extension, or futility pruning and late-move reduction.
        si->reduction = 0;
        int new_depth = depth;
        if (!extends(B, &msl, m)) {
            new_depth = depth - 1;
            if (futile && !m.check && !in_check) {
                const int v = futility_base + move_gain(m);
                if (v <= alpha) {
                    best_score = max_int(best_score, v);
                    continue;
                }
            }
            prefetch_child(t, m);
            if (n > 1)
                si->reduction = late_move_reduction(t, si, &msl, m, n);
        } else
            prefetch_child(t, m);

        assert(best_score <= alpha);
        play_and_prefetch(t, m);
        const int s = search_move(t, alpha, beta, new_depth, ply, is_pv, n == 1, si);
        undo(B);

        if (s > best_score) {
            best_score = s;
            si->best = m;
            best_idx = msl.idx - 1;
            if (s > alpha)
                alpha = s;
        }
    }

    // A stopped node stores nothing; no move at all is mate or stalemate.
    if (stopped())
        return best_score;
    if (msl.count == 0)
        return in_check ? ply - MATE : 0;
    if (ply == 0 && (!t->report || t->report->lines == 1) && root_is_decided(msl.count, best_score, depth)) {
        // Only the main thread's search ends the whole search; a helper
        // merely stops deepening.
        if (t->report)
            search_stop();
        t->root_decided = true;
    }

    // Store the result, then let a quiet best move teach the ordering.
    tt_write(get_key(B), depth, bound_type(alpha_arg, beta, best_score), si->best, score_to_tt(best_score, ply), eval);
    if (best_idx >= 0 && !is_cop(si->best))
        reward_quiet_best(t, si, &msl, best_idx, depth);
    return best_score;
}

int qsearch(SearchThread* t, int alpha, int beta, int depth, int ply, bool is_pv, SearchInfo* si)
{
    Board* const B = t->B;
    assert(alpha_beta_ok(alpha, beta, is_pv));
    assert(depth <= 0 && ply >= 0);
    const bool in_check = board_is_check(B);
    clear_node(si);
    count_node(t);

    // Draws and the ply limit, mate distance pruning, the table.
    if (board_is_draw(B) || ply > MaxSearchPly)
        return 0;
    const int alpha_arg = alpha;
    if (mate_distance_cut(&alpha, &beta, ply))
        return alpha;
    int eval, score;
    if (probe(t, {beta, depth, ply, is_pv, in_check, true}, si, &eval, &score))
        return score;

    // Stand pat: outside check the side to move may decline every capture.
    int best_score = eval;
    if (eval > alpha) {
        assert(!in_check);
        if (eval >= beta)
            return eval;
        alpha = eval;
    }

    // Captures and queen promotions; checks and castling too at the first
    // level; every evasion in check.
    MoveSortList msl;
    msl_init(B, &msl, depth == 0 ? MSL_CAPTURES_CHECKS : MSL_CAPTURES, si, &t->history);
    while (alpha < beta && msl.idx < msl.count) {
        const move m = msl_next(B, &msl);
        if (stopped())
            return best_score;
        si->m = m;

        // Delta pruning.
        if (!is_pv && !m.check && !in_check) {
            const int v = eval + DeltaMargin + move_gain(m);
            if (v <= alpha) {
                best_score = max_int(best_score, v);
                continue;
            }
        }
        prefetch_child(t, m);
        // Losing moves are skipped, except discovered checks and, in check,
        // whatever is needed to find a reply that avoids mate.
        if (!(msl_see(B, &msl) >= 0 || m.check == DiscoveredCheck || (in_check && (best_score < -MATE_BOUND || !is_cop(m)))))
            continue;

        assert(best_score <= alpha);
        play_and_prefetch(t, m);
        const int s = -qsearch(t, -beta, -alpha, depth - 1, ply + 1, is_pv, si + 1);
        undo(B);
        if (s > best_score) {
            best_score = s;
            si->best = m;
            if (s > alpha)
                alpha = s;
        }
    }

    if (stopped())
        return best_score;
    if (msl.count == 0)
        return in_check ? ply - MATE : best_score;
    tt_write(get_key(B), depth < 0 ? -1 : 0, bound_type(alpha_arg, beta, best_score), si->best,
             score_to_tt(best_score, ply), eval);
    return best_score;
}
// The principal variation after an "info score" prefix: the iteration's best
// move, then the line the table holds from the position after it.
static void print_pv_line(Board* B, move best, char* line, std::size_t size)
{
    std::size_t len = std::strlen(line);
    len += std::snprintf(line + len, size - len, "pv");
    const int limit = verbose ? MAX_PLY : 1;
    int count = 0;
    const auto append = [&](move m) {
        play(B, m);
        ++count;
        char text[16];
        move_to_string(B, m, text, false);
        len += std::snprintf(line + len, size - len, " %s", text);
    };
    // The best move goes first even from a drawn root: it is the move played.
    if (!move_equal(best, NoMove))
        append(best);
    while (count < limit) {
        TTHit hit;
        if (!tt_find(get_key(B), &hit) || tt_type(&hit) != Exact)
            break;
        const move m = tt_move(&hit);
        if (!pv_move_is_legal(B, m) || board_is_draw(B))
            break;
        append(m);
    }
    while (count--)
        undo(B);
    std::printf("%s\n", line);
}

static bool skips_depth(const SearchThread* t, int depth)
{
    return t->skip_size && depth > 1 && (depth + t->skip_phase) / t->skip_size % 2 != 0;
}

std::uint64_t search_nodes(const SearchThread* main, bool helpers_ended)
{
    std::uint64_t n = main->nodes;
    for (int i = 0; i < Search.helper_count; ++i) {
        const SearchThread* h = Search.helpers[i];
        n += helpers_ended ? h->nodes : std::uint64_t(h->nodes_published.load(std::memory_order_relaxed)) * CheckInterval;
    }
    return n;
}

void search_start(std::int64_t time_limit, std::uint64_t node_limit, SearchThread* const* helpers, int helper_count)
{
    Search.start_time = wall_time_ms();
    Search.time_limit = time_limit;
    Search.node_limit = node_limit;
    Search.helpers = helpers;
    Search.helper_count = helper_count;
    Search.stop.store(false, std::memory_order_relaxed);
}

void search_ponderhit(std::int64_t time_limit)
{
    Search.time_limit = time_limit;
}

void search_stop()
{
    Search.stop.store(true, std::memory_order_relaxed);
}

// The root in the window (*alpha, *beta), widened on the side that failed by
// `delta` (AspirationDelta, then half again after every failure) until the
// score falls inside or the search stops; the window and `delta` are left as
// the last search had them.
static int search_window(SearchThread* t, int depth, int* alpha, int* beta, int* delta)
{
    *delta = AspirationDelta;
    for (;;) {
        const int score = search(t, *alpha, *beta, depth, 0, true, t->stack);
        if ((*alpha < score && score < *beta) || stopped())
            return score;
        if (score >= *beta)
            *beta = min_int(*beta + *delta, INF);
        else
            *alpha = max_int(*alpha - *delta, -INF);
        *delta += *delta / 2;
    }
}

// One iteration of several lines: each searches the root with the moves of
// the lines before left out, in a window around its last score (the full
// window in the first iterations); then they are shown best first.  False
// when the search stopped before the iteration was done (it then counts for
// nothing), except in the first, whose lines found stand.
static bool search_lines(SearchThread* t, int depth, int lines, move* result)
{
    struct Line {
        move m;
        int score;
    };
    SearchReport* const r = t->report;
    Line found[MaxLines];
    int count = 0;
    for (int i = 0; i < lines; ++i) {
        r->excluded_count = i;
        t->first_root_move = NoMove;
        const bool known = depth >= AspirationMinDepth && i < r->line_count && !is_mate_score(r->line_scores[i]);
        int score;
        if (known) {
            // Around the score the line had in the last iteration.
            const int center = r->line_scores[i];
            int alpha = max_int(center - AspirationDelta, -INF), beta = min_int(center + AspirationDelta, INF), delta;
            score = search_window(t, depth, &alpha, &beta, &delta);
        } else
            score = search(t, -INF, INF, depth, 0, true, t->stack);
        if (stopped() && depth > 1)
            break;
        const move m = move_equal(t->stack[0].best, NoMove) ? t->first_root_move : t->stack[0].best;
        if (move_equal(m, NoMove))
            break;
        found[count++] = {m, score};
        r->excluded[i] = m;
        if (stopped())
            break;
    }
    r->excluded_count = 0;
    if (stopped() && depth > 1)
        return false;
    // Best first; among equal scores, in the order found.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && found[j].score > found[j - 1].score; --j) {
            const Line l = found[j];
            found[j] = found[j - 1];
            found[j - 1] = l;
        }
    const int shown = r->shown < count ? r->shown : count;
    for (int i = 0; i < (shown ? shown : count ? 1 : 0); ++i) {
        char line[MAX_PLY * 6 + 128];
        char tag[24] = "";
        if (shown)
            std::snprintf(tag, sizeof tag, "multipv %d ", i + 1);
        std::snprintf(line, sizeof line, "info %sscore cp %d depth %d nodes %" PRIu64 " time %" PRId64 " ", tag,
                      found[i].score, depth, search_nodes(t), wall_time_ms() - Search.start_time);
        print_pv_line(t->B, found[i].m, line, sizeof line);
    }
    r->line_count = count;
    for (int i = 0; i < count; ++i) {
        r->line_moves[i] = found[i].m;
        r->line_scores[i] = found[i].score;
    }
    if (count) {
        *result = found[0].m;
        t->last = {depth, found[0].score, found[0].m};
    }
    return true;
}

move id_loop(SearchThread* t, int depth)
{
    Board* const B = t->B;
    t->nodes = 0;
    t->nodes_published.store(0, std::memory_order_relaxed);
    t->first_root_move = NoMove;
    t->root_decided = false;
    t->last = {0, 0, NoMove};
    const int max_depth = depth == 0 ? MAX_DEPTH : depth < 1 ? 1 : depth > MAX_DEPTH ? MAX_DEPTH : depth;

    SearchInfo* const si = t->stack;
    std::memset(si, 0, sizeof t->stack);
    history_clear(&t->history);

    // Several lines only where the root has moves to fill them (0: one
    // line, shown as such).
    int lines = 0;
    if (t->report && t->report->lines > 1) {
        move list[MAX_MOVES];
        const int legal = int(gen_legal(B, list) - list);
        lines = legal < t->report->lines ? legal : t->report->lines;
    }

    int alpha = -INF, beta = INF;
    move result = NoMove;
    for (int d = 1; !stopped() && !(t->root_decided && !t->report) && d <= max_depth; ++d) {
        if (skips_depth(t, d))
            continue;
        if (t->report && verbose)
            std::printf("info depth %d\n", d);
        if (lines > 0) {
            if (!search_lines(t, d, lines, &result))
                return result;
            continue;
        }
        int delta;
        const int score = search_window(t, d, &alpha, &beta, &delta);
        if (alpha < score && score < beta) {
            // The next iteration starts around this score, as wide as this
            // one's window had to become.
            if (d >= AspirationMinDepth && !is_mate_score(score)) {
                alpha = score - delta;
                beta = score + delta;
            }
            // A stop the root raised itself (a mate within this depth)
            // comes after a finished iteration: that one has the mate.
            if (stopped() && d > 1 && !t->root_decided)
                return result;
        } else if (d > 1)
            return result;  // stopped while the window failed
        // Stopped before the first root move was scored, depth 1 has no best
        // move; the move it was searching is still a legal answer, and any
        // legal move beats the null move on a GUI's board.
        if (d == 1 && move_equal(si[0].best, NoMove))
            si[0].best = t->first_root_move;
        result = si[0].best;
        t->last = {d, score, result};
        if (!t->report)
            continue;

        char line[MAX_PLY * 6 + 128];
        std::snprintf(line, sizeof line, "info score cp %d depth %d nodes %" PRIu64 " time %" PRId64 " ", score, d,
                      search_nodes(t), wall_time_ms() - Search.start_time);
        print_pv_line(B, si[0].best, line, sizeof line);
    }
    return result;
}
