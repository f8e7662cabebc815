// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "evalweights.h"

namespace {

// Scores a position for the side to move: opening and endgame terms are summed per colour, then
// blended by the remaining non-pawn material. calc_eval looks in a cache of finished values first
// and on a miss runs the copy of the evaluation picked for the processor. Material comes first
// because its drawn-ending case overwrites the sums, and the attack sets must be complete before
// the loose-men and king-safety terms read them. Pawn structure has its own cache keyed by kings
// and pawns; passer bonuses that depend on other pieces are added after it.
constexpr float PhaseScale = 8480;

LargePageSpace CacheSpace;

// The entry of a king-and-pawn key: its lower 16 bits pick it.
inline PawnEntry* pawn_entry(EvalCaches* caches, std::uint64_t kpkey)
{
    return &caches->pawns[kpkey & (PawnEntries - 1)];
}

// Every accumulation is a 16-bit addition.
inline void add(std::int16_t& acc, int v) { acc = std::int16_t(acc + v); }

// A weight to both phases of a side.
inline void add(EvalTerms* e, int us, Eval w)
{
    add(e->op[us], w.op);
    add(e->eg[us], w.eg);
}

ALWAYS_INLINE bool drawish_material(const Board* B)
{
    int N[2], Bi[2], R[2], Q[2], m[2];
    for (int c = White; c <= Black; ++c) {
        N[c] = count_bit(B->b[c][Knight]);
        Bi[c] = count_bit(B->b[c][Bishop]);
        R[c] = count_bit(B->b[c][Rook]);
        Q[c] = count_bit(B->b[c][Queen]);
        m[c] = N[c] + Bi[c];
    }
    const int dm = m[White] - m[Black];
    // Equal heavy pieces, at most one a side. Rook and bishop against rook gives dm = 1 and counts
    // as drawish, and so do two knights against a bare king; two bishops against a bare king give
    // dm = 2 and do not.
    if (Q[White] == Q[Black] && R[White] == R[Black] && R[White] + Q[White] <= 1
        && (abs(dm) <= 1 || (N[White] == 2 && m[Black] <= 2) || (N[Black] == 2 && m[White] <= 2)))
        return true;
    if (Q[White] == Q[Black] && R[White] == R[Black] + 1 && (-dm == 1 || -dm == 2))
        return true;
    if (Q[White] == Q[Black] && R[Black] == R[White] + 1 && (dm == 1 || dm == 2))
        return true;
    if (Q[White] == Q[Black] + 1 && R[Black] == R[White] + 2 && dm == 0)
        return true;
    return Q[Black] == Q[White] + 1 && R[White] == R[Black] + 2 && dm == 0;
}

ALWAYS_INLINE void eval_material(const Board* B, EvalTerms* e)
{
    // The sums are set to the king's square value alone, so a drawish material edge scores nothing
    // in this term. These are assignments: whatever had been added to the sums before would be
    // lost.
    if (!(B->b[White][Pawn] | B->b[Black][Pawn]) && drawish_material(B)) {
        for (int c = White; c <= Black; ++c) {
            e->op[c] = std::int16_t(get_psqtab(c, Opening, King, B->king_pos[c]));
            e->eg[c] = std::int16_t(get_psqtab(c, Endgame, King, B->king_pos[c]));
        }
        return;
    }
    for (int c = White; c <= Black; ++c) {
        add(e->op[c], std::int16_t(B->st->psq[c].op));
        add(e->eg[c], std::int16_t(B->st->psq[c].eg));
        if (count_bit(B->b[c][Bishop]) >= 2)
            add(e, c, BishopPair);
    }
}

// The mobility of one side, counted per piece type.  Sums are gathered in
// ints and added to the 16-bit accumulator once: the same result, since every
// 16-bit addition is taken modulo 2^16 anyway.
struct Mobility {
    Bitboard area;  // squares neither holding our pawns nor attacked by theirs
    int knights = 0, bishops = 0, rooks = 0, queen_lines = 0, queen_diagonals = 0;

    Mobility(const Board* B, int us)
        : area(~(B->b[us][Pawn] | pawn_attacks_bb(opp_color(us), B->b[opp_color(us)][Pawn])))
    {
    }

    // A slider's attacks along one kind of line, as mobility sees them.
    ALWAYS_INLINE void add_slider(int piece, int line, Bitboard attacks)
    {
        // Counted from the par, so a hemmed-in piece scores below zero: a rook with 2 free squares
        // gives 2 - 5 = -3, worth -6 in the opening and -12 in the endgame. A slider reaches at
        // most 14 squares on lines and 13 on diagonals.
        const int n = count_bit_max15(attacks & area) - (line == Rook ? LineMobilityPar : DiagonalMobilityPar);
        if (piece == Queen)
            (line == Rook ? queen_lines : queen_diagonals) += n;
        else
            (line == Rook ? rooks : bishops) += n;
    }

    ALWAYS_INLINE void add_to(EvalTerms* e, int us) const
    {
        const int queens = queen_lines + queen_diagonals;
        add(e->op[us], KnightMobility.op * knights + RookMobility.op * rooks + BishopMobility.op * bishops
                           + QueenMobility.op * queens);
        add(e->eg[us], KnightMobility.eg * knights + RookMobility.eg * rooks + BishopMobility.eg * bishops
                           + QueenMobility.eg * queens);
    }
};

// Rook lines see through our own rooks (batteries), not through queens;
// diagonals through our own bishops.
ALWAYS_INLINE Bitboard mobility_attacks(const Board* B, int us, int line, int sq)
{
    // `line` is Rook or Bishop and doubles as the index of the friendly pieces to look through.
    // Without them in the occupancy, a rook behind another also counts the squares beyond it.
    const Bitboard occ = B->st->occ & ~B->b[us][line];
    return line == Rook ? rook_attack(sq, occ) : bishop_attack(sq, occ);
}

ALWAYS_INLINE void count_knights(const Board* B, int us, Mobility* m)
{
    for (Bitboard s = B->b[us][Knight]; s;)
        m->knights += count_bit_max15(KnightAttacks[pop_bit(s)] & m->area) - KnightMobilityPar;
}

ALWAYS_INLINE void side_mobility(const Board* B, int us, EvalTerms* e)
{
    Mobility m(B, us);
    count_knights(B, us, &m);
    const Bitboard(&b)[6] = B->b[us];
    for (Bitboard s = b[Rook]; s;)
        m.add_slider(Rook, Rook, mobility_attacks(B, us, Rook, pop_bit(s)));
    for (Bitboard s = b[Queen]; s;)
        m.add_slider(Queen, Rook, mobility_attacks(B, us, Rook, pop_bit(s)));
    for (Bitboard s = b[Bishop]; s;)
        m.add_slider(Bishop, Bishop, mobility_attacks(B, us, Bishop, pop_bit(s)));
    for (Bitboard s = b[Queen]; s;)
        m.add_slider(Queen, Bishop, mobility_attacks(B, us, Bishop, pop_bit(s)));
    m.add_to(e, us);
}

ALWAYS_INLINE void eval_mobility(const Board* B, EvalTerms* e)
{
    for (int us = White; us <= Black; ++us)
        side_mobility(B, us, e);
}

// A side's attack sets and its mobility in one walk over its pieces: a
// slider's attacks are those mobility counts unless a piece it would see
// through (our rook on a line, our bishop on a diagonal) blocks it.
ALWAYS_INLINE void attacks_and_mobility(Board* B, int us, EvalTerms* e)
{
    Mobility m(B, us);
    color_attacks_with(
        B, us,
        [&](int piece, int line, int sq, Bitboard attacks) {
            // The plain attacks stop at the first blocker. If they touch one of our see-through
            // pieces they are looked up again without it; if not, both occupancies give the same
            // squares and the second lookup is saved.
            m.add_slider(piece, line, (attacks & B->b[us][line]) ? mobility_attacks(B, us, line, sq) : attacks);
        },
        [&](Bitboard attacks) { m.knights += count_bit_max15(attacks & m.area) - KnightMobilityPar; });
    m.add_to(e, us);
}

// The attack sets still missing, computed with the mobility; every other
// term reads them.
ALWAYS_INLINE void complete_attacks_with_mobility(Board* B, EvalTerms* e)
{
    for (int us = White; us <= Black; ++us) {
        // A non-empty NoPiece set marks a side whose attacks are already stored, so its mobility
        // is counted on its own.
        if (B->st->attacks[us][NoPiece])
            side_mobility(B, us, e);
        else
            attacks_and_mobility(B, us, e);
    }
}

ALWAYS_INLINE void eval_rooks(const Board* B, EvalTerms* e)
{
    for (int us = White; us <= Black; ++us) {
        const int them = opp_color(us);
        int op = 0, eg = 0;
        for (Bitboard b = B->b[us][Rook]; b;) {
            const Bitboard f = FileBB[file(pop_bit(b))];
            if (B->b[us][Pawn] & f)
                continue;
            const Eval w = (B->b[them][Pawn] & f) ? RookHalfOpenFile : RookOpenFile;
            op += w.op;
            eg += w.eg;
        }

        // The enemy's pawn home rank is our seventh. With the black king on its back rank, a white
        // rook and queen there add 20 + 10 in the opening and 40 + 20 in the endgame.
        const Bitboard r7 = InitialRankBB[them], r8 = PromotionRankBB[us];
        if ((get_RQ(B, us) & r7) && ((B->b[them][King] & r8) || (B->b[them][Pawn] & r7))) {
            const int rooks = count_bit(B->b[us][Rook] & r7), queens = count_bit(B->b[us][Queen] & r7);
            op += RookOnSeventh.op * rooks + QueenOnSeventh.op * queens;
            eg += RookOnSeventh.eg * rooks + QueenOnSeventh.eg * queens;
        }
        add(e->op[us], op);
        add(e->eg[us], eg);
    }
}

// Fills an entry from pawn and king squares alone, for both colours. Nothing else may be read
// here, because the entry is reused for other positions with the same kings and pawns.
ALWAYS_INLINE void pawn_structure(const Board* B, PawnEntry* entry)
{
    EvalTerms* e = &entry->terms;
    for (int us = White; us <= Black; ++us) {
        const int them = opp_color(us);
        const Bitboard ours = B->b[us][Pawn], theirs = B->b[them][Pawn];
        for (Bitboard b = ours; b;) {
            const int sq = pop_bit(b), r = rank(sq);
            const Bitboard adjacent = ours & AdjacentFilesBB[file(sq)];
            const bool isolated = !adjacent;
            // True for the rear pawn of a pair: with white pawns on e2 and e4, e2 is doubled and
            // e4 is not. A doubled pawn is therefore neither open nor passed.
            const bool doubled = ours & SquaresInFront[us][sq];
            const bool open = !doubled && !(theirs & SquaresInFront[us][sq]);
            const Bitboard behind = RankBB[us == White ? r - 1 : r + 1];
            const bool supported = adjacent & (RankBB[r] | behind);
            const bool passed = open && !(theirs & PassedPawnMask[us][sq]);
            // Backward: it has neighbours but they all stand further ahead, it has no enemy pawn
            // to capture, and one guards the square in front. A white pawn on d3 beside c4, facing
            // a black pawn on e5, qualifies since e5 covers d4; if open, it costs 16 in the
            // opening and 10 in the endgame.
            const bool backward = !passed && !isolated && !supported
                && !(adjacent & InFrontBB[them][r]) && !(theirs & PawnAttacks[us][sq])
                && (theirs & PawnAttacks[us][pawn_push(us, sq)]);

            if (doubled)
                add(e, us, DoubledPawn);
            if (isolated)
                add(e, us, open ? IsolatedOpenPawn : IsolatedPawn);
            if (backward)
                add(e, us, open ? BackwardOpenPawn : BackwardPawn);
            if (supported)
                add(e, us, SupportedPawn);

            if (passed) {
                entry->passed |= SquareBB[sq];
                const int relative_rank = us == White ? r : 7 - r;
                const int adj = supported ? relative_rank : relative_rank - 1;
                add(e->op[us], PassedPawnBonus[adj].op);
                const int d_us = king_dist(sq, B->king_pos[us]), d_them = king_dist(sq, B->king_pos[them]);
                // An unsupported white pawn on e5 has adj = 4 - 1 = 3 and earns 15 in the opening.
                // With our king 4 steps off and theirs 2, i = 3 - 2 = 1, so the endgame gets 5
                // instead of 30. The clamp below keeps a large difference from indexing before the
                // table.
                int i = d_us > d_them ? adj - (d_us - d_them) : adj;
                i = i < 0 ? 0 : i > 7 ? 7 : i;
                add(e->eg[us], PassedPawnBonus[i].eg);
            }
        }
    }
}

ALWAYS_INLINE void eval_pawns(const Board* B, EvalTerms* e, EvalCaches* caches)
{
    if (caches->pawns_dirty) {
        std::memset(caches->pawns, 0, sizeof caches->pawns);
        caches->pawns_dirty = false;
    }
    const std::uint64_t kpkey = B->st->kpkey;
    PawnEntry* entry = pawn_entry(caches, kpkey);
    // The index uses 16 bits but the whole key is compared, so positions sharing a slot replace
    // one another. The entry is reset first because pawn_structure adds to its terms and sets bits
    // in `passed`.
    if (entry->key != kpkey) {
        *entry = PawnEntry{};
        pawn_structure(B, entry);
        entry->key = kpkey;
    }
    add_eval(e, &entry->terms);

    // These bonuses depend on the other pieces and the side to move, which the key does not cover,
    // so they are worked out anew from the cached passers.
    for (Bitboard b = entry->passed; b;) {
        const int sq = pop_bit(b);
        // A passer is a pawn on the board, so it is White's or Black's: never
        // the empty-square answer of color_on, which the optimiser would
        // otherwise follow as a third colour into the piece arrays.
        const int us = (B->all[White] & SquareBB[sq]) ? White : Black, them = opp_color(us);
        if (B->all[them] == (B->b[them][King] | B->b[them][Pawn])) {
            // Square rule: can the defending king still reach the queening square?
            const int promo = square(us == White ? Rank8 : Rank1, file(sq));
            const int d_p = king_dist(sq, promo);
            // The defender's turn to move counts as one step. With a white pawn on e5 and the
            // black king on a5, the pawn needs 3 steps and the king 4: White to move gets 1000 - 3
            // * 100 = 700, while with Black to move it is 3 against 3 and no bonus.
            const int d_k = king_dist(B->king_pos[them], promo) - (B->turn == them ? 1 : 0);
            if (d_p < d_k)
                add(e, us, {UnstoppablePasser.op - UnstoppablePasserPerStep.op * d_p,
                            UnstoppablePasser.eg - UnstoppablePasserPerStep.eg * d_p});
        } else if (!(InFrontBB[us][rank(sq)] & B->st->occ))
            add(e, us, FreePasser);
    }
}

// What a loose piece or pawn costs, by phase.
struct LooseCost {
    int op[7], eg[7];
};
constexpr LooseCost Loose = [] {
    LooseCost c{};
    for (int p = Pawn; p <= NoPiece; ++p) {
        c.op[p] = Material[Opening][p] / LooseValueShare + LoosePiece.op;
        c.eg[p] = Material[Endgame][p] / LooseValueShare + LoosePiece.eg;
    }
    return c;
}();

ALWAYS_INLINE void eval_loose(const Board* B, EvalTerms* e)
{
    const GameState* st = B->st;
    for (int us = White; us <= Black; ++us) {
        const int them = opp_color(us);
        const Bitboard pawns = B->b[us][Pawn], pieces = B->all[us] & ~pawns;
        // A pawn is loose when nothing of ours covers it; a piece needs a pawn's cover and is
        // loose even then if an enemy pawn attacks it. The king is among `pieces`, but is attacked
        // only in check, which calc_eval rules out.
        Bitboard loose = ((pawns & ~st->attacks[us][NoPiece])
                          | (pieces & (~st->attacks[us][Pawn] | st->attacks[them][Pawn])))
            & st->attacks[them][NoPiece];
        int op = 0, eg = 0;
        while (loose) {
            const int p = B->piece_on[pop_bit(loose)];
            op -= Loose.op[p];
            eg -= Loose.eg[p];
        }
        add(e->op[us], op);
        add(e->eg[us], eg);
    }
}

// `us` is the side whose king is under fire. Returns the summed attacker weights and adds the
// number of attacks to `count`.
ALWAYS_INLINE int king_attack_weight(const Board* B, int us, int& count)
{
    const GameState* st = B->st;
    const int them = opp_color(us), ksq = B->king_pos[us];
    const Bitboard safe = ~(B->b[them][Pawn] | st->attacks[us][Pawn]);
    const Bitboard defended = st->attacks[us][Knight] | st->attacks[us][Bishop] | st->attacks[us][Rook] | st->attacks[us][Queen];
    const Bitboard zone = KingAttacks[ksq] & safe;
    const Bitboard their_rq = get_RQ(B, them), their_bq = get_BQ(B, them);
    int weight = 0;

    // Squares a knight's move from the king matter too, as a knight landing there gives check. Two
    // knights reaching one defended square add 2 * 2 = 4 to the weight but 2 - 1 = 1 to the count.
    for (Bitboard s = (KingAttacks[ksq] | KnightAttacks[ksq]) & st->attacks[them][Knight] & safe; s;) {
        const int sq = pop_bit(s);
        const int n = count_bit(B->b[them][Knight] & KnightAttacks[sq]);
        if (n > 0) {
            weight += KnightAttackWeight * n;
            count += n - ((defended & SquareBB[sq]) ? 1 : 0);
        }
    }
    for (Bitboard s = zone & (st->attacks[them][Queen] | st->attacks[them][Rook]); s;) {
        const int sq = pop_bit(s);
        // Their rooks and queens are lifted from the occupancy so that doubled pieces are both
        // found: a queen behind a rook gives n = 2 and a weight of 6.
        const int n = count_bit(their_rq & RookRays[sq] & rook_attack(sq, st->occ & ~their_rq));
        // The queen's attack set holds diagonals as well, so a square reached that way alone
        // yields n = 0 here; without this test a defended one would lower the count.
        if (n > 0) {
            weight += LineAttackWeight * n;
            count += n - ((defended & SquareBB[sq]) ? 1 : 0);
        }
    }
    for (Bitboard s = zone & (st->attacks[them][Queen] | st->attacks[them][Bishop]); s;) {
        const int sq = pop_bit(s);
        const int n = count_bit(their_bq & BishopRays[sq] & bishop_attack(sq, st->occ & ~their_bq));
        if (n > 0) {
            weight += DiagonalAttackWeight * n;
            count += n - ((defended & SquareBB[sq]) ? 1 : 0);
        }
    }
    for (Bitboard s = B->b[them][Pawn] & KingStormBB[us][ksq]; s;) {
        const int n = count_bit(zone & PawnAttacks[them][pop_bit(s)]);
        weight += PawnStormWeight * n;
        count += n;
    }
    return weight;
}

ALWAYS_INLINE void eval_safety(const Board* B, EvalTerms* e)
{
    for (int us = White; us <= Black; ++us) {
        const int ksq = B->king_pos[us];
        int count = 0;
        const int weight = king_attack_weight(B, us, count);
        const int home1 = us == White ? B1 : B8, home2 = us == White ? G1 : G8;
        const int d1 = king_dist(ksq, home1), d2 = king_dist(ksq, home2);
        count += d1 < d2 ? d1 : d2;
        const int shelter = count_bit(B->b[us][Pawn] & KingShieldBB[us][ksq]);
        // A king on g1 with three shelter pawns and no attackers gives (0 + 3 - 3) * (0 + 9 - 9) =
        // 0. On e1, 2 steps from g1, with no shelter and no attackers, it is (2 + 3) * 9 = 45 off
        // the opening score.
        add(e->op[us], -((count + KingDangerCountBase - ShelterPawnCount * shelter)
                         * (weight + KingDangerWeightBase - ShelterPawnWeight * shelter)));
    }
}

// The printout uses the main thread's caches.
void eval_pawns_main(const Board* B, EvalTerms* e)
{
    eval_pawns(B, e, MainEvalCaches);
}

using TermFn = void (*)(const Board*, EvalTerms*);

struct Term {
    const char* name;
    TermFn fn;
};

constexpr Term Terms[6] = {
    {"material", eval_material}, {"mobility", eval_mobility}, {"rooks", eval_rooks},
    {"pawns", eval_pawns_main},  {"loose", eval_loose},       {"safety", eval_safety},
};

// Phase from the non-pawn material (kings included), then a single-precision
// blend; each operation is rounded on its own.
ALWAYS_INLINE int blend(const Board* B, const EvalTerms* e)
{
    // At 1 or more the opening counts alone, at 0 or less the endgame. A sum of 4240 gives p =
    // 0.5, so differences of 40 and 100 blend to 20 + 50 = 70.
    const float p = float(B->st->piece_psq[White] + B->st->piece_psq[Black]) / PhaseScale;
    const float w = p >= 1.0f ? 0.0f : p > 0.0f ? 1.0f - p : 1.0f;
    const float op_weight = 1.0f - w;
    const int us = B->turn, them = opp_color(us);
    const float op = op_weight * float(e->op[us] - e->op[them]);
    const float eg = w * float(e->eg[us] - e->eg[them]);
    // The conversion cuts toward zero, so the same sums seen from the other side give the exact
    // negative: 12.7 becomes 12 and -12.7 becomes -12.
    return int(op + eg);
}

}  // namespace

void add_eval(EvalTerms* e1, const EvalTerms* e2)
{
    assert(e1 && e2);
    for (int c = White; c <= Black; ++c) {
        add(e1->op[c], e2->op[c]);
        add(e1->eg[c], e2->eg[c]);
    }
}

namespace {

// The terms called directly, so that each copy below has them all in line.
// The pawns come last, giving their prefetched entry time to arrive: the
// 16-bit sums wrap, so their order cannot change the total.  The material
// stays first, since its drawn-ending case sets the sums rather than adding.
ALWAYS_INLINE int evaluate(Board* B, EvalCaches* caches)
{
    EvalTerms e = {};
    eval_material(B, &e);
    // Stores the missing attack sets in B->st, which is why the board is not const; eval_loose and
    // eval_safety read them.
    complete_attacks_with_mobility(B, &e);
    eval_rooks(B, &e);
    eval_loose(B, &e);
    eval_safety(B, &e);
    eval_pawns(B, &e, caches);
    return blend(B, &e);
}

// The helpers are forced inline, so this copy is compiled whole with the popcount target while the
// next keeps the baseline one. Both must give the same values.
POPCOUNT_TARGET int evaluate_counting(Board* B, EvalCaches* caches) { return evaluate(B, caches); }
int evaluate_baseline(Board* B, EvalCaches* caches) { return evaluate(B, caches); }

const auto Evaluate = pick_for_processor(&evaluate_counting, &evaluate_baseline);

}  // namespace

EvalCaches* const MainEvalCaches = [] {
    EvalCaches* caches = static_cast<EvalCaches*>(large_page_window(&CacheSpace));
    caches->pawns_dirty = true;
    return caches;
}();

EvalCaches* eval_caches_new()
{
    // The zeroed block leaves pawns_dirty false, so eval_pawns does not clear the table again.
    return static_cast<EvalCaches*>(platform_alloc_table(sizeof(EvalCaches)));
}

void eval_caches_delete(EvalCaches* caches)
{
    // For blocks from eval_caches_new; MainEvalCaches lies in static storage and must not come
    // here.
    platform_free_table(caches, sizeof(EvalCaches));
}

int calc_eval(Board* B)
{
    return calc_eval(B, get_key(B), MainEvalCaches);
}

int calc_eval(Board* B, std::uint64_t key, EvalCaches* caches)
{
    assert(B->initialized && !board_is_check(B) && key == get_key(B));
    std::uint64_t& slot = caches->values[key & EvalIndexMask];
    // The value fills the slot's low 16 bits, so they are masked out of the comparison. The cast
    // brings the sign back: -5 is kept as 65531 and returned as -5.
    if ((slot & ~EvalValueMask) == (key & ~EvalValueMask))
        return std::int16_t(slot & EvalValueMask);
    // The pawn entry loads while the other terms are computed.
    prefetch(pawn_entry(caches, B->st->kpkey));
    const int v = Evaluate(B, caches);
    // A value outside 16 bits is returned but not stored, since a later hit would give another
    // number: 40000 would come back as -25536.
    if (v == std::int16_t(v))
        slot = (key & ~EvalValueMask) | std::uint16_t(v);
    return v;
}

int calc_eval_baseline(Board* B)
{
    assert(B->initialized && !board_is_check(B));
    // Without the cache of computed values, but with the pawn cache.
    return evaluate_baseline(B, MainEvalCaches);
}

void print_eval(Board* B)
{
    // The loose and safety terms take a const board and read the attack sets, so these must be
    // filled first.
    complete_attacks(B);
    EvalTerms total = {};
    for (const Term& term : Terms) {
        EvalTerms e = {};
        term.fn(B, &e);
        std::printf("%s = W(%d, %d) B(%d, %d)\n", term.name, e.op[White], e.eg[White], e.op[Black], e.eg[Black]);
        add_eval(&total, &e);
    }
    std::printf("%s = W(%d, %d) B(%d, %d)\n", "total", total.op[White], total.eg[White], total.op[Black],
                total.eg[Black]);
    const int result = blend(B, &total);
    // calc_eval asserts that there is no check, so the left side of the || keeps it from being
    // called in one.
    assert(board_is_check(B) || result == calc_eval(B));
    std::printf("=> eval: %d\n", result);
}
