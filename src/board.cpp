// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "board.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <initializer_list>


bool ZobristInitialized = false;
std::uint64_t ZobristPiece[2][6][64];
std::uint64_t ZobristTurn;
std::uint64_t ZobristCastle[16];
std::uint64_t ZobristEp[64];
std::uint64_t ZobristCastleFile[2][8];

// Jenkins' small fast generator with a fixed start: the same keys on every run
// and every build.
namespace {
struct Rand64 {
    std::uint64_t a = 0x5bc5cd8748be9fe8ull, b = 0x05164ed10aa17c81ull;
    std::uint64_t c = 0x105730377a2a0e9cull, d = 0xe6b137acae0d8b76ull;

    // k must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined for a
    // 64-bit value.
    static std::uint64_t rot(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    // The order of the assignments is part of the generator: a, b and c are rebuilt from words not
    // yet overwritten, while d takes the new a. Reordering them gives another sequence and so
    // other keys.
    std::uint64_t next()
    {
        const std::uint64_t e = a - rot(b, 7);
        a = b ^ rot(c, 13);
        b = c + rot(d, 37);
        c = d + e;
        d = e + a;
        return d;
    }
};
}  // namespace

void zobrist_init()
{
    ZobristInitialized = true;
    Rand64 rng;
    for (auto& colour : ZobristPiece)
        for (auto& piece : colour)
            for (auto& key : piece)
                key = rng.next();
    ZobristTurn = rng.next();
    for (auto& key : ZobristCastle)
        key = rng.next();
    for (auto& key : ZobristEp)
        key = rng.next();
    // Drawn last, so that every key of a game without Chess960 stays as it was.
    for (auto& colour : ZobristCastleFile)
        for (auto& key : colour)
            key = rng.next();
}

// What a piece arriving, leaving or moving changes in the state besides the
// sets: the keys by `key_change` (the king-and-pawn key for kings and pawns),
// the piece-square sums by `delta` (the non-pawn sum for pieces).
static ALWAYS_INLINE void account(GameState* st, int color, int piece, std::uint64_t key_change, Eval delta)
{
    // Xor undoes itself, so the same step serves a piece that arrives and one that leaves.
    st->key ^= key_change;
    if (piece == Pawn || piece == King)
        st->kpkey ^= key_change;
    st->psq[color].op += delta.op;
    st->psq[color].eg += delta.eg;
    // Kings count here, as only pawns are left out, and just the opening half of delta is used.
    if (piece != Pawn)
        st->piece_psq[color] += delta.op;
}

// undo passes update as false, because the state it returns to already holds the right occupancy,
// key and sums; changing them again would spoil that state.
void set_square(Board* B, int color, int piece, int sq, bool update)
{
    assert(B->initialized);
    assert(square_ok(sq) && color_ok(color) && piece_ok(piece) && B->piece_on[sq] == NoPiece);
    B->b[color][piece] |= SquareBB[sq];
    B->all[color] |= SquareBB[sq];
    B->piece_on[sq] = piece;
    if (update) {
        GameState* st = B->st;
        st->occ |= SquareBB[sq];
        account(st, color, piece, ZobristPiece[color][piece][sq], get_psq_pair(color, piece, sq));
    }
}

// The caller names the piece, since it selects the set to clear. With update, the same key and the
// negated values cancel what set_square added.
void clear_square(Board* B, int color, int piece, int sq, bool update)
{
    assert(B->initialized);
    assert(square_ok(sq) && color_ok(color) && piece_ok(piece) && B->piece_on[sq] == piece);
    B->b[color][piece] &= ~SquareBB[sq];
    B->all[color] &= ~SquareBB[sq];
    B->piece_on[sq] = NoPiece;
    if (update) {
        GameState* st = B->st;
        st->occ &= ~SquareBB[sq];
        const Eval v = get_psq_pair(color, piece, sq);
        account(st, color, piece, ZobristPiece[color][piece][sq], {-v.op, -v.eg});
    }
}

// A piece moving to an empty square: both squares' bits flip at once, and the
// key and the piece-square sums change by the difference of the two squares.
static ALWAYS_INLINE void move_piece(Board* B, int color, int piece, int from, int to, bool update)
{
    assert(B->initialized);
    assert(square_ok(from) && square_ok(to) && color_ok(color) && piece_ok(piece));
    assert(B->piece_on[from] == piece && B->piece_on[to] == NoPiece && (B->b[color][piece] & SquareBB[from]));
    // The xor relies on a set bit at `from` and a clear one at `to`. A captured piece must be gone
    // before this runs, or the target's occupancy bit would be switched off.
    const Bitboard both = SquareBB[from] | SquareBB[to];
    B->b[color][piece] ^= both;
    B->all[color] ^= both;
    B->piece_on[from] = NoPiece;
    B->piece_on[to] = piece;
    if (update) {
        GameState* st = B->st;
        st->occ ^= both;
        const Eval before = get_psq_pair(color, piece, from), after = get_psq_pair(color, piece, to);
        account(st, color, piece, ZobristPiece[color][piece][from] ^ ZobristPiece[color][piece][to],
                {after.op - before.op, after.eg - before.eg});
    }
}

// Builds the key anew from the piece sets, as a reference for the one kept move by move; the
// asserts in load_fen and play_move compare the two.
std::uint64_t calc_key(const Board* B)
{
    std::uint64_t key = 0;
    for (int c = White; c <= Black; ++c)
        for (int p = Pawn; p <= King; ++p)
            for (Bitboard b = B->b[c][p]; b;)
                key ^= ZobristPiece[c][p][pop_bit(b)];
    return B->turn == Black ? key ^ ZobristTurn : key;
}

// The side to move takes no part, so quiet moves by other pieces leave this key alone. The king's
// square is read from king_pos, so the asserts that compare the keys test that field as well.
std::uint64_t calc_kpkey(const Board* B)
{
    std::uint64_t key = 0;
    for (int c = White; c <= Black; ++c) {
        for (Bitboard b = B->b[c][Pawn]; b;)
            key ^= ZobristPiece[c][Pawn][pop_bit(b)];
        key ^= ZobristPiece[c][King][B->king_pos[c]];
    }
    return key;
}

int calc_psq(const Board* B, int color, int phase)
{
    assert(PSQInitialized && phase_ok(phase));
    int sum = 0;
    for (int p = Pawn; p <= King; ++p)
        for (Bitboard b = B->b[color][p]; b;)
            sum += get_psqtab(color, phase, p, pop_bit(b));
    return sum;
}

// The four sums of calc_psq in one walk over the pieces: this check runs after
// every move in the build with checks.
bool psq_ok(const Board* B)
{
    assert(PSQInitialized);
    for (int c = White; c <= Black; ++c) {
        int op = 0, eg = 0;
        for (int p = Pawn; p <= King; ++p)
            for (Bitboard b = B->b[c][p]; b;) {
                const int sq = pop_bit(b);
                op += get_psqtab(c, Opening, p, sq);
                eg += get_psqtab(c, Endgame, p, sq);
            }
        if (op != B->st->psq[c].op || eg != B->st->psq[c].eg)
            return false;
    }
    return true;
}

// One search answers two questions. With find_pins 1 the sliders are the opponent's and the king
// is the colour's own, so the result is its pinned pieces; with 0 the sliders are its own and the
// king the opponent's, so the result is the pieces that can uncover a check by moving.
Bitboard hidden_checkers(const Board* B, int find_pins, int color)
{
    assert(B->initialized && color_ok(color) && (find_pins == 0 || find_pins == 1));
    const int sc = color ^ find_pins;
    const int ksq = B->king_pos[opp_color(sc)];
    // The rays ignore blockers, so sliders with pieces in the way are still candidates; the loop
    // sorts them by what stands between.
    Bitboard candidates = (get_RQ(B, sc) & RookRays[ksq]) | (get_BQ(B, sc) & BishopRays[ksq]);
    Bitboard result = 0;
    while (candidates) {
        const int s = pop_bit(candidates);
        // The segment includes the slider's own square, hence the last mask. With the king on e1,
        // a rook on e8 and a single bishop on e4 between them, e4 is left.
        const Bitboard between = SegmentBB[ksq][s] & B->st->occ & ~SquareBB[s];
        // The first test passes for one blocker or none. With none the second fails, so a slider
        // already giving check adds nothing.
        if (!(between & (between - 1)) && (between & B->all[color]))
            result |= between;
    }
    return result;
}

void color_attacks(Board* B, int c)
{
    color_attacks_with(B, c, [](int, int, int, Bitboard) {});
}

void calc_attacks(Board* B)
{
    assert(B->initialized);
    color_attacks(B, White);
    color_attacks(B, Black);
}

// Pieces of a colour that attack the king of `kcolor` on `ksq`, given the
// piece sets and the occupancy. Kings never give check.
static Bitboard king_attackers(const Bitboard pieces[2][6], Bitboard occ, int kcolor, int ksq)
{
    const int o = opp_color(kcolor);
    // Attacks are looked up from the king's square outwards. For pawns this takes the king's own
    // colour: a white king on e1 is attacked by black pawns on d2 and f2, which are the squares a
    // white pawn on e1 would attack.
    return (PawnAttacks[kcolor][ksq] & pieces[o][Pawn]) | (KnightAttacks[ksq] & pieces[o][Knight])
        | ((pieces[o][Rook] | pieces[o][Queen]) & RookRays[ksq] & rook_attack(ksq, occ))
        | ((pieces[o][Bishop] | pieces[o][Queen]) & BishopRays[ksq] & bishop_attack(ksq, occ));
}

Bitboard calc_checkers(const Board* B, int kcolor)
{
    assert(B->initialized && color_ok(kcolor));
    return king_attackers(B->b, B->st->occ, kcolor, B->king_pos[kcolor]);
}

// The pins, discovered-check candidates and attacked squares of the side to
// move; the opponent's attack sets must be in place.
static ALWAYS_INLINE void derive_pins_and_attacked(Board* B)
{
    GameState* st = B->st;
    const int s = B->turn;
    st->pinned = hidden_checkers(B, 1, s);
    st->dcheckers = hidden_checkers(B, 0, s);
    st->attacked = st->attacks[opp_color(s)][NoPiece];
    st->sets_ready = true;
}

// The same, the opponent's attack sets first if they wait.
void derive_sets(Board* B)
{
    if (!B->st->attacks[opp_color(B->turn)][NoPiece])
        color_attacks(B, opp_color(B->turn));
    derive_pins_and_attacked(B);
}

// The derived sets and checkers of a loaded position, every attack set included.
static void complete_state(Board* B)
{
    // Filling both colours first means derive_sets finds the opponent's set in place and does not
    // compute it again.
    calc_attacks(B);
    derive_sets(B);
    B->st->checkers = calc_checkers(B, B->turn);
}

// The same after a move, but the attacks of the side to move wait for
// complete_attacks: only the evaluation reads them, and many positions are
// never evaluated (perft's, the table's cut-offs).
static void complete_state_after_move(Board* B)
{
    GameState* st = B->st;
    const int s = B->turn;
    color_attacks(B, opp_color(s));
    st->attacks[s][NoPiece] = 0;  // not yet computed: a king always attacks something
    derive_pins_and_attacked(B);
    // The opponent's attacks are known by now, so one bit test spares the search for checkers when
    // the king is not attacked.
    st->checkers = (st->attacked & SquareBB[B->king_pos[s]]) ? calc_checkers(B, s) : 0;
}

// After a move whose check field is exact only the checkers are found, and
// only when it gives check; the rest waits for complete_attacks and
// complete_sets.
static void complete_state_after_searched_move(Board* B, move m)
{
    GameState* st = B->st;
    // The stack slot may still hold sets from a line that was played and undone; these marks keep
    // them from being taken for the new position's.
    st->attacks[White][NoPiece] = st->attacks[Black][NoPiece] = 0;
    st->sets_ready = false;
    st->checkers = m.check != NoCheck ? calc_checkers(B, B->turn) : 0;
    assert(st->checkers == calc_checkers(B, B->turn));
}

void reset_board(Board* B)
{
    assert(BitboardInitialized && ZobristInitialized);
    // Zero is the right start for the sets, key, sums and move counter, but not for the squares:
    // Pawn is 0, so a zeroed array would read as 64 pawns. The loop that follows corrects this.
    std::memset(static_cast<void*>(B), 0, sizeof(Board));
    for (int& piece : B->piece_on)
        piece = NoPiece;
    B->st = B->game_stack;
    B->st->epsq = NoSquare;
    B->st->last_move = NoMove;
    B->initialized = true;
}

// ---------------------------------------------------------------------------
// FEN: one grammar for the four fields the engine reads, the rules that make a
// position playable, and the loader that trusts both.

namespace {

// Reads from a8 to h1: r counts the ranks down from 7, and file counts the squares already filled
// in the current rank. Returns null on success or the reason for refusal, in which case the fields
// are only partly filled.
const char* parse_placement(const char* text, FenFields* f)
{
    for (int sq = 0; sq < 64; ++sq)
        f->piece[sq] = NoPiece, f->color[sq] = NoColor;
    int r = 7, file = 0;
    const char* s = text;
    for (; *s && *s != ' '; ++s) {
        const char c = *s;
        if ('1' <= c && c <= '8') {
            file += c - '0';
            // Tested after the addition, so "44" passes with exactly 8 while "45" is refused at 9.
            if (file > 8)
                return "a rank holds more than 8 squares";
        } else if (c == '/') {
            if (file != 8)
                return "a rank does not hold 8 squares";
            if (r == 0)
                return "more than 8 ranks";
            --r;
            file = 0;
        } else {
            const char* upper = std::strchr(PieceLabel[White], c);
            const char* lower = std::strchr(PieceLabel[Black], c);
            if (!upper && !lower)
                return "unexpected character in the piece placement";
            // A rank that is already full is refused here, before square() would be given file 8.
            if (file >= 8)
                return "a rank holds more than 8 squares";
            const int sq = square(r, file++);
            f->piece[sq] = upper ? int(upper - PieceLabel[White]) : int(lower - PieceLabel[Black]);
            f->color[sq] = upper ? White : Black;
        }
    }
    if (r != 0 || file != 8)
        return "the piece placement does not cover 8 ranks of 8 squares";
    // Tells parse_fen where the remaining fields begin and fen_check how much text to copy.
    f->placement_length = int(s - text);
    return nullptr;
}

constexpr char CastlingLetters[] = "KQkq";  // the rights' bits, lowest first

// One letter of a Chess960 castling field: K or Q for the outermost rook on
// that side of the king, a file letter for the rook on that file; upper case
// for White.  Returns null and sets the right, or says why the letter cannot be.
const char* add_960_right(char letter, FenFields* f)
{
    const bool white = letter >= 'A' && letter <= 'Z';
    const int color = white ? White : Black, back = white ? 0 : 56;
    const char lower = char(white ? letter - 'A' + 'a' : letter);
    int ksq = NoSquare;
    for (int sq = back; sq < back + 8; ++sq)
        if (f->piece[sq] == King && f->color[sq] == color)
            ksq = sq;
    if (ksq == NoSquare)
        return "a castling right has no king on its first rank";
    const auto own_rook = [&](int sq) { return f->piece[sq] == Rook && f->color[sq] == color; };
    int rsq = NoSquare;
    if (lower == 'k')
        for (int sq = back + 7; sq > ksq && rsq == NoSquare; --sq)
            rsq = own_rook(sq) ? sq : NoSquare;
    else if (lower == 'q')
        for (int sq = back; sq < ksq && rsq == NoSquare; ++sq)
            rsq = own_rook(sq) ? sq : NoSquare;
    else if (own_rook(back + (lower - 'a')) && back + (lower - 'a') != ksq)
        rsq = back + (lower - 'a');
    if (rsq == NoSquare)
        return "a castling right has no rook of its side on the first rank";
    const int right = make_crights(color, rsq > ksq ? KingSide : QueenSide);
    if (f->crights & right)
        return "two castling rights on one side of a king";
    f->crights |= right;
    f->castle_file[std::countr_zero(unsigned(right))] = file(rsq);
    return nullptr;
}

// The castling field of Chess960: '-' or up to four letters, in any order.
const char* parse_960_castling(const char** text, FenFields* f)
{
    const char* s = *text;
    if (*s == '-')
        ++s;
    else
        for (; *s != ' ' || s == *text; ++s) {
            if (!*s || !std::strchr("KQkqABCDEFGHabcdefgh", *s))
                return "the castling field is neither - nor letters from KQkq and the files A-H, a-h";
            if (const char* reason = add_960_right(*s, f))
                return reason;
        }
    *text = s;
    return nullptr;
}

// The side to move, castling and en passant fields, each after one space.
const char* parse_state_fields(const char* s, FenFields* f, bool chess960)
{
    if (*s != ' ')
        return "the text ends before the side to move";
    ++s;
    if (*s != 'w' && *s != 'b')
        return "the side to move is not w or b";
    f->turn = *s++ == 'w' ? White : Black;
    if (*s != ' ' || s[1] == ' ' || !s[1])
        return "expected a single space after the side to move";
    ++s;

    f->crights = 0;
    f->castle_file[castle_index(White, KingSide)] = f->castle_file[castle_index(Black, KingSide)] = FileH;
    f->castle_file[castle_index(White, QueenSide)] = f->castle_file[castle_index(Black, QueenSide)] = FileA;
    if (chess960) {
        if (const char* reason = parse_960_castling(&s, f))
            return reason;
        if (*s != ' ')
            return "expected a single space after the castling field";
    } else if (*s == '-')
        ++s;
    else {
        for (int i = 0; i < 4; ++i)
            if (*s == CastlingLetters[i]) {
                f->crights |= 1 << i;
                ++s;
            }
        if (!f->crights)
            return "the castling field is neither - nor letters from KQkq";
    }
    if (*s != ' ')
        return "the castling field is not K, Q, k, q in this order followed by a single space";
    ++s;

    f->epsq = NoSquare;
    if (*s == '-')
        ++s;
    else {
        if (*s < 'a' || *s > 'h' || s[1] < '1' || s[1] > '8')
            return "the en passant field is neither - nor a square";
        f->epsq = square(s[1] - '1', s[0] - 'a');
        s += 2;
    }
    if (*s && *s != ' ')
        return "unexpected text after the en passant field";
    return nullptr;
}

// Positions the engine cannot play, whatever the moves that led there.
const char* position_refusal(const FenFields& f)
{
    int king_sq[2] = {NoSquare, NoSquare}, count[2][6] = {};
    Bitboard pieces[2][6] = {}, occ = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int p = f.piece[sq], c = f.color[sq];
        if (p == NoPiece)
            continue;
        if (p == Pawn && (rank(sq) == Rank1 || rank(sq) == Rank8))
            return "a pawn stands on the first or last rank";
        ++count[c][p];
        pieces[c][p] |= SquareBB[sq];
        occ |= SquareBB[sq];
        if (p == King)
            king_sq[c] = sq;
    }
    for (int c = White; c <= Black; ++c) {
        // Must come before the king tests further down: they index tables by king_sq, which stays
        // NoSquare for a missing king.
        if (count[c][King] != 1)
            return "each side needs exactly one king";
        const int pawns = count[c][Pawn];
        const int pieces_total = pawns + count[c][Knight] + count[c][Bishop] + count[c][Rook] + count[c][Queen] + 1;
        if (pieces_total > 16 || pawns > 8)
            return "a side has more than 16 pieces or more than 8 pawns";
        // Every piece beyond the initial set is a promoted pawn; this also
        // keeps the number of legal moves within a move list.
        int promoted = count[c][Queen] > 1 ? count[c][Queen] - 1 : 0;
        for (int p = Knight; p <= Rook; ++p)
            promoted += count[c][p] > 2 ? count[c][p] - 2 : 0;
        // Three queens and three knights mean 2 + 1 = 3 promotions, so at most 5 pawns may be
        // left.
        if (promoted > 8 - pawns)
            return "a side has more promoted pieces than missing pawns";
    }
    // Kings never give check, so two kings side by side would pass the test
    // below while one of them could be taken.
    if (king_dist(king_sq[White], king_sq[Black]) <= 1)
        return "the kings stand next to each other";
    // The side that has just moved; were its king attacked, the side to move could take it.
    const int them = opp_color(f.turn);
    if (king_attackers(pieces, occ, them, king_sq[them]))
        return "the side not to move is in check";
    return nullptr;
}

// Rights and en passant squares that the board cannot honour: the generator
// trusts them, so they are dropped.
void drop_unusable(FenFields* f, char* dropped, int dropped_size, bool chess960)
{
    char* d = dropped;
    const char* const dropped_end = dropped + dropped_size;
    *d = '\0';
    // Chess960 rights were refused by the grammar when their pieces are missing.
    for (int c = White; c <= Black && !chess960; ++c)
        for (int side : {KingSide, QueenSide}) {
            const int right = make_crights(c, side), back = c == White ? 0 : 56;
            const int ksq = E1 + back, rsq = (side == KingSide ? H1 : A1) + back;
            const bool ok = f->piece[ksq] == King && f->color[ksq] == c && f->piece[rsq] == Rook && f->color[rsq] == c;
            if ((f->crights & right) && !ok) {
                f->crights &= ~right;
                d += std::snprintf(d, std::size_t(dropped_end - d), "%scastling right %c (king or rook not on its square)",
                                   d == dropped ? "" : ", ", CastlingLetters[std::countr_zero(unsigned(right))]);
            }
        }
    const int epsq = f->epsq;
    if (epsq == NoSquare)
        return;
    const int them = opp_color(f->turn);
    const int push = them == White ? 8 : -8;  // the way the double-stepping pawn went
    const bool ok = rank(epsq) == (f->turn == White ? Rank6 : Rank3) && f->piece[epsq + push] == Pawn
        && f->color[epsq + push] == them && f->piece[epsq] == NoPiece && f->piece[epsq - push] == NoPiece;
    if (!ok) {
        std::snprintf(d, std::size_t(dropped_end - d), "%sen passant square %c%c (no pawn has just double-stepped past it)",
                      d == dropped ? "" : ", ", 'a' + file(epsq), '1' + rank(epsq));
        f->epsq = NoSquare;
    }
}

}  // namespace

const char* parse_fen(const char* text, FenFields* f, bool chess960)
{
    const char* reason = parse_placement(text, f);
    return reason ? reason : parse_state_fields(text + f->placement_length, f, chess960);
}

const char* fen_check(const char* text, char* canonical, char* dropped, int dropped_size, bool chess960)
{
    FenFields f;
    const char* reason = parse_fen(text, &f, chess960);
    if (!reason)
        reason = position_refusal(f);
    if (reason)
        return reason;
    drop_unusable(&f, dropped, dropped_size, chess960);

    // Chess960 rights go on by file (Shredder-FEN), which names each rook
    // whatever stands beside it.
    char rights[5] = "-", ep[3] = "-";
    for (int i = 0, n = 0; i < 4; ++i)
        if (f.crights & (1 << i))
            rights[n++] = chess960 ? char((i < 2 ? 'A' : 'a') + f.castle_file[i]) : CastlingLetters[i], rights[n] = '\0';
    if (f.epsq != NoSquare)
        ep[0] = char('a' + file(f.epsq)), ep[1] = char('1' + rank(f.epsq)), ep[2] = '\0';
    std::snprintf(canonical, FEN_SIZE, "%.*s %c %s %s", f.placement_length, text, f.turn == White ? 'w' : 'b', rights, ep);
    return nullptr;
}

// The castling squares and moves of each right the position holds, and the
// key of each set of rights.
static void set_castling_rules(Board* B, const FenFields& f, bool chess960)
{
    CastlingRules& c = B->castling;
    c.chess960 = chess960;
    for (int i = 0; i < 4; ++i) {
        const int color = i / 2, side = i % 2 ? QueenSide : KingSide;
        c.rook_sq[i] = NoSquare;
        c.must_be_empty[i] = c.king_path[i] = 0;
        c.king_move[i] = NoMove;
        if (!(f.crights & make_crights(color, side)))
            continue;
        const int k = B->king_pos[color], home = rank(k);
        const int r = square(home, f.castle_file[i]);
        const int kd = square(home, side == KingSide ? FileG : FileC);
        const int rd = square(home, side == KingSide ? FileF : FileD);
        c.rook_sq[i] = r;
        c.king_path[i] = SegmentBB[k][kd];
        c.must_be_empty[i] = (SegmentBB[k][kd] | SegmentBB[r][rd]) & ~SquareBB[k] & ~SquareBB[r];
        // The flag tells castling from a king's step where the squares do
        // not; with Chess960 it is always set, so that the classic text of a
        // castling never matches it.
        const bool flag = chess960 || (kd != k + 2 && kd != k - 2);
        c.king_move[i] = make_move(k, kd, King, NoPiece, NoPiece, flag);
    }
    for (int rights = 0; rights < 16; ++rights) {
        c.key[rights] = ZobristCastle[rights];
        for (int i = 0; i < 4 && chess960; ++i)
            if (rights & (1 << i) && c.rook_sq[i] != NoSquare)
                c.key[rights] ^= ZobristCastleFile[i / 2][file(c.rook_sq[i])];
    }
}

void load_fen(Board* B, const char* fen, bool chess960)
{
    assert(fen);
    FenFields f;
    [[maybe_unused]] const char* reason = parse_fen(fen, &f, chess960);
    assert(!reason);
    reset_board(B);
    for (int sq = 0; sq < 64; ++sq) {
        if (f.piece[sq] == NoPiece)
            continue;
        set_square(B, f.color[sq], f.piece[sq], sq, true);
        if (f.piece[sq] == King)
            B->king_pos[f.color[sq]] = sq;
    }
    B->turn = f.turn;
    if (B->turn == Black)
        B->st->key ^= ZobristTurn;
    B->st->crights = f.crights;
    B->st->epsq = f.epsq;
    set_castling_rules(B, f, chess960);

    complete_state(B);
    assert(calc_key(B) == B->st->key);
    assert(calc_kpkey(B) == B->st->kpkey);
    assert(psq_ok(B));
}

// X-FEN: K or Q when the castling rook is the outermost rook on its side of
// the king, else the rook's file.
static char x_fen_letter(const Board* B, int i)
{
    const int color = i / 2, r = B->castling.rook_sq[i], k = B->king_pos[color];
    const Bitboard beyond = r > k ? SegmentBB[r][square(rank(r), FileH)] : SegmentBB[r][square(rank(r), FileA)];
    const bool outermost = !(beyond & B->b[color][Rook]);
    const char letter = outermost ? (r > k ? 'K' : 'Q') : char('A' + file(r));
    return color == White ? letter : char(letter - 'A' + 'a');
}

void write_fen(const Board* B, char* fen)
{
    assert(B->initialized && fen);
    char* s = fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const int sq = square(r, f);
            if (B->piece_on[sq] == NoPiece) {
                ++empty;
                continue;
            }
            if (empty)
                *s++ = char('0' + empty);
            empty = 0;
            *s++ = PieceLabel[color_on(B, sq)][B->piece_on[sq]];
        }
        if (empty)
            *s++ = char('0' + empty);
        if (r)
            *s++ = '/';
    }
    *s++ = ' ';
    *s++ = B->turn == White ? 'w' : 'b';
    *s++ = ' ';
    if (!B->st->crights)
        *s++ = '-';
    for (int i = 0; i < 4; ++i)
        if (B->st->crights & (1 << i))
            *s++ = B->castling.chess960 ? x_fen_letter(B, i) : "KQkq"[i];
    *s++ = ' ';
    if (B->st->epsq == NoSquare)
        *s++ = '-';
    else {
        *s++ = char('a' + file(B->st->epsq));
        *s++ = char('1' + rank(B->st->epsq));
    }
    *s = '\0';
}

// Rank 8 comes out first, as square 0 is a1. An empty en passant square shows as a star.
void print_board(const Board* B)
{
    assert(B->initialized);
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f < 8; ++f) {
            const int sq = square(r, f);
            const int color = color_on(B, sq);
            const char c = color != NoColor ? PieceLabel[color][B->piece_on[sq]] : sq == B->st->epsq ? '*' : '.';
            std::printf(" %c", c);
        }
        std::printf("\n");
    }
}

// The rook is lifted first: in Chess960 the king may land on its square.
static OUT_OF_LINE void castle(Board* B, int us, move m)
{
    GameState* st = B->st;
    st->epsq = NoSquare;
    clear_square(B, us, Rook, castle_rook_square(B, m), true);
    if (m.fsq != m.tsq)
        move_piece(B, us, King, m.fsq, m.tsq, true);
    set_square(B, us, Rook, castle_rook_destination(m), true);
    B->king_pos[us] = m.tsq;
    st->crights &= ~make_crights(us, KingSide | QueenSide);
}

static OUT_OF_LINE void uncastle(Board* B, int us, move m)
{
    clear_square(B, us, Rook, castle_rook_destination(m), false);
    if (m.fsq != m.tsq)
        move_piece(B, us, King, m.tsq, m.fsq, false);
    set_square(B, us, Rook, castle_rook_square(B, m), false);
    B->king_pos[us] = m.fsq;
}

template <bool Searched>
static ALWAYS_INLINE void play_move(Board* B, move m)
{
    assert(B->initialized);
    const int us = B->turn, them = opp_color(us);
    const bool null = move_equal(m, NoMove);
    // Only what the move updates is carried over: the derived sets are
    // recomputed by the state completion anyway.
    const GameState* prev = B->st;
    GameState* st = B->st + 1;
    st->epsq = prev->epsq;
    st->crights = prev->crights;
    st->key = prev->key;
    st->kpkey = prev->kpkey;
    st->occ = prev->occ;
    st->psq[White] = prev->psq[White];
    st->psq[Black] = prev->psq[Black];
    st->piece_psq[White] = prev->piece_psq[White];
    st->piece_psq[Black] = prev->piece_psq[Black];
    st->rule50 = prev->rule50;
    B->st = st;
    st->last_move = m;
    st->rule50 += 1;

    if (null) {
        assert(!prev->checkers);  // the position the null move is made in
        st->epsq = NoSquare;
    } else if (is_castling(m))
        castle(B, us, m);
    else {
        const int fsq = m.fsq, tsq = m.tsq, piece = m.piece;
        if (m.capture != NoPiece) {
            st->rule50 = 0;
            clear_square(B, them, m.capture, tsq, true);
        }
        if (m.promotion != NoPiece) {
            clear_square(B, us, piece, fsq, true);
            set_square(B, us, m.promotion, tsq, true);
        } else
            move_piece(B, us, piece, fsq, tsq, true);

        if (piece == Pawn) {
            st->rule50 = 0;
            const int push = us == White ? 8 : -8;
            st->epsq = tsq == fsq + 2 * push ? fsq + push : NoSquare;
            if (m.ep)
                clear_square(B, them, Pawn, tsq - push, true);
        } else {
            st->epsq = NoSquare;
            const int* rook_sq = B->castling.rook_sq;
            if (piece == Rook) {
                if (fsq == rook_sq[castle_index(us, KingSide)])
                    st->crights &= ~make_crights(us, KingSide);
                else if (fsq == rook_sq[castle_index(us, QueenSide)])
                    st->crights &= ~make_crights(us, QueenSide);
            } else if (piece == King) {
                B->king_pos[us] = tsq;
                st->crights &= ~make_crights(us, KingSide | QueenSide);
            }
        }

        if (m.capture == Rook) {
            const int* rook_sq = B->castling.rook_sq;
            if (tsq == rook_sq[castle_index(them, QueenSide)])
                st->crights &= ~make_crights(them, QueenSide);
            else if (tsq == rook_sq[castle_index(them, KingSide)])
                st->crights &= ~make_crights(them, KingSide);
        }
    }

    B->turn = them;
    st->key ^= ZobristTurn;
    if constexpr (Searched)
        complete_state_after_searched_move(B, m);
    else
        complete_state_after_move(B);
    assert(calc_key(B) == B->st->key);
    assert(calc_kpkey(B) == B->st->kpkey);
    assert(psq_ok(B));
}

// Does not read the move's check field, so it suits moves for which that field is not known to be
// exact.
void play(Board* B, move m) { play_move<false>(B, m); }
// Relies on the check field: NoCheck on a move that does give check would leave the checkers
// empty. Pins and attacked squares are not ready until derive_sets has run.
void play_searched(Board* B, move m) { play_move<true>(B, m); }

void board_copy(Board* dst, const Board* src)
{
    assert(src->initialized);
    const std::ptrdiff_t top = src->st - src->game_stack;
    std::memcpy(dst->b, src->b, sizeof src->b);
    std::memcpy(dst->all, src->all, sizeof src->all);
    dst->turn = src->turn;
    std::memcpy(dst->piece_on, src->piece_on, sizeof src->piece_on);
    std::memcpy(dst->king_pos, src->king_pos, sizeof src->king_pos);
    // A repetition is looked for no further back than the last capture or
    // pawn move, so only the states since then are copied; they keep their
    // places in the stack.
    const std::ptrdiff_t reach = src->st->rule50 < top ? src->st->rule50 : top;
    std::memcpy(dst->game_stack + (top - reach), src->st - reach, std::size_t(reach + 1) * sizeof(GameState));
    dst->st = dst->game_stack + top;
    dst->castling = src->castling;
    dst->initialized = true;
}

void undo(Board* B)
{
    assert(B->initialized);
    const int us = opp_color(B->turn), them = B->turn;
    const move m = B->st->last_move;

    if (move_equal(m, NoMove))
        assert(!board_is_check(B));
    else if (is_castling(m))
        uncastle(B, us, m);
    else {
        const int fsq = m.fsq, tsq = m.tsq, piece = m.piece;
        if (m.promotion != NoPiece) {
            clear_square(B, us, m.promotion, tsq, false);
            set_square(B, us, piece, fsq, false);
        } else
            move_piece(B, us, piece, tsq, fsq, false);
        if (m.capture != NoPiece)
            set_square(B, them, m.capture, tsq, false);

        if (piece == King)
            B->king_pos[us] = fsq;
        else if (m.ep)
            set_square(B, them, Pawn, us == White ? tsq - 8 : tsq + 8, false);
    }

    B->turn = us;
    --B->st;
}

bool board_is_draw(const Board* B)
{
    assert(B->initialized);
    // Without pawns, the opening values of both sides' pieces are added and compared with 340, the
    // figure SeeValue gives a knight or a bishop.
    const GameState* st = B->st;
    // The sum includes both kings' table values, so their squares take part.
    if (!(B->b[White][Pawn] | B->b[Black][Pawn]) && st->piece_psq[White] + st->piece_psq[Black] <= 340)
        return true;
    // The counter is in single moves, so this is 50 by each side without a capture or a pawn move.
    if (st->rule50 > 99)
        return true;
    if (st->rule50 > 3) {
        // Only even distances have the same side to move, and one ordinary move by each side
        // cannot restore a position, so the search starts at 4. With rule50 at 7, n is 1 and
        // distances 4 and 6 are tried. A single earlier occurrence is enough. The counter starts
        // at zero on a reset board, so the search stays within the stack.
        const int n = (st->rule50 - 4) / 2;
        for (int back = 4; back <= 4 + 2 * n; back += 2)
            if ((st - back)->key == st->key)
                return true;
    }
    return false;
}

// Indexed by piece, with 0 last for NoPiece, so a move to an empty square starts with no gain. The
// king's value exceeds that of all other pieces together, so losing it outweighs any gain.
static constexpr int SeeValue[7] = {PawnValue, 340, 340, 550, 1100, 17000, 0};
static constexpr int PromotionGain = SeeValue[Queen] - SeeValue[Pawn];  // a pawn that becomes a queen

// Plays out the captures on one square, each side using its cheapest attacker, and returns the
// balance for the side moving from fsq. The board is not changed: pieces leave a local copy of the
// occupancy instead.
int full_see(const Board* B, int fsq, int tsq)
{
    assert(B->initialized && square_ok(fsq) && square_ok(tsq));
    const int us = color_on(B, fsq), piece = B->piece_on[fsq];
    const bool prom = PromotionRankBB[us] & SquareBB[tsq];
    Bitboard occ = B->st->occ;

    int capture = B->piece_on[tsq];
    if (tsq == B->st->epsq && piece == Pawn) {
        capture = Pawn;
        // The pawn taken en passant stands beside the mover's start square and not on tsq;
        // removing it can open a line to the target.
        occ &= ~SquareBB[us == White ? tsq - 8 : tsq + 8];
    }
    assert(capture != King);

    int swap_list[32];
    // Entry i is the balance for the side making capture i if the exchange stopped there.
    swap_list[0] = SeeValue[capture];
    occ &= ~SquareBB[fsq];

    const Bitboard rq = get_all_RQ(B);
    const Bitboard bq = get_BQ(B, White) | get_BQ(B, Black);
    // Attackers of both colours are gathered at once. White pawns are found through Black's pawn
    // attacks from tsq, and black ones through White's.
    Bitboard attackers = (KingAttacks[tsq] & (B->b[White][King] | B->b[Black][King]))
        | (KnightAttacks[tsq] & (B->b[White][Knight] | B->b[Black][Knight]))
        | (PawnAttacks[Black][tsq] & B->b[White][Pawn]) | (PawnAttacks[White][tsq] & B->b[Black][Pawn])
        | (rook_attack(tsq, occ) & rq) | (bishop_attack(tsq, occ) & bq);
    // Drops the mover, and a pawn taken en passant, which must not capture again.
    attackers &= occ;

    int on_sq = piece;
    if (piece == Pawn && prom) {
        // The pawn's gain in value counts at once, and from here on the piece at stake is a queen.
        swap_list[0] += PromotionGain;
        on_sq = Queen;
    }

    int stm = opp_color(us);
    Bitboard remaining = attackers & B->all[stm];
    if (!remaining)
        return swap_list[0];

    int sl_idx = 1;
    do {
        // Pieces are numbered from cheapest to dearest, and `remaining` is not empty, so the
        // search stops at the king at the latest.
        int capturer = Pawn;
        while (!(remaining & B->b[stm][capturer]))
            ++capturer;
        const int from = first_bit(remaining & B->b[stm][capturer]);

        occ &= ~SquareBB[from];
        // Only the lines through `from` can open: a pawn or bishop uncovers a
        // diagonal, a rook a rank or file, a knight nothing; the attack sets
        // along the other lines are those already gathered.
        if (capturer != Knight && capturer != Rook)
            attackers |= bishop_attack(tsq, occ) & bq;
        if (capturer >= Rook)
            attackers |= rook_attack(tsq, occ) & rq;
        attackers &= occ;
        stm = opp_color(stm);
        remaining = attackers & B->all[stm];

        assert(sl_idx < 32);
        // A rook takes a knight guarded by a pawn: the first entry is 340, the second 550 - 340 =
        // 210 for the side that recaptures.
        swap_list[sl_idx] = SeeValue[on_sq] - swap_list[sl_idx - 1];
        // `prom` is tested for the first mover's colour. That is enough, since the other side's
        // pawns move away from that rank and cannot capture onto it.
        if (capturer == Pawn && prom) {
            swap_list[sl_idx] += PromotionGain;
            on_sq = Queen;
        } else
            on_sq = capturer;

        if (capturer == King && remaining) {
            // The king may not capture into an attacked square.
            assert(sl_idx + 1 < 32);
            // This extra entry stands for the king being taken. On the way back it turns the
            // king's capture into -17000, so the side will decline that capture.
            swap_list[++sl_idx] = SeeValue[King];
            ++sl_idx;
            break;
        }
        ++sl_idx;
    } while (remaining);

    // Walks back from the last capture, and each side takes the better of stopping and going on.
    // In the example above -210 is less than 340, so the rook's capture is worth -210.
    while (--sl_idx)
        if (-swap_list[sl_idx] < swap_list[sl_idx - 1])
            swap_list[sl_idx - 1] = -swap_list[sl_idx];
    return swap_list[0];
}

int see_sign(const Board* B, move m)
{
    assert(B->initialized);
    // Taking a piece worth at least the capturer's: the best the opponent
    // can do is win the capturer back, so the value is not negative.
    if (m.capture != NoPiece && m.promotion == NoPiece && SeeValue[m.piece] <= SeeValue[m.capture])
        return 0;
    // Castling puts the king on a square no enemy attacks and takes nothing
    // (in Chess960 the king may land on its own rook, which see_move would
    // count as taken).
    if (is_castling(m))
        return 0;
    return see_move(B, m);
}

int see_move(const Board* B, move m)
{
    assert(B->initialized);
    const int value = Material[Opening][m.piece];
    const int gain = m.promotion == NoPiece ? Material[Opening][m.capture] : Material[Opening][m.promotion] - PawnValue;
    // For a capture of a dearer piece this is a lower bound, reckoned as if the capturer were
    // lost, and it saves the full exchange. The result can therefore be smaller than full_see's
    // for an unguarded piece.
    if (value < gain)
        return gain - value;
    return full_see(B, m.fsq, m.tsq);
}

void check_squares(const Board* B, Bitboard squares[6])
{
    assert(B->initialized);
    // Attacks are symmetric: a piece on s attacks the king exactly when the
    // same piece on the king's square would attack s.
    const int them = opp_color(B->turn), ksq = B->king_pos[them];
    const Bitboard occ = B->st->occ;
    squares[Pawn] = PawnAttacks[them][ksq];
    squares[Knight] = KnightAttacks[ksq];
    squares[Bishop] = bishop_attack(ksq, occ);
    squares[Rook] = rook_attack(ksq, occ);
    squares[Queen] = squares[Bishop] | squares[Rook];
    squares[King] = 0;  // kings never stand next to each other
}

int is_check(const Board* B, move m)
{
    Bitboard squares[6];
    check_squares(B, squares);
    return is_check(B, m, squares);
}

// King and rook both leave and both land; only lines along the back rank pass
// through their squares, so the rook's lines from the opponent's king find
// every check, the one the rook gives from its new square and one its
// departure or the king's uncovers.
static OUT_OF_LINE int castling_check(const Board* B, move m)
{
    const int us = B->turn, ksq = B->king_pos[opp_color(us)];
    const int rsq = castle_rook_square(B, m), rdest = castle_rook_destination(m);
    const Bitboard after = (B->st->occ & ~SquareBB[m.fsq] & ~SquareBB[rsq]) | SquareBB[m.tsq] | SquareBB[rdest];
    const Bitboard rooks = (get_RQ(B, us) & ~SquareBB[rsq]) | SquareBB[rdest];
    return (rook_attack(ksq, after) & rooks) ? DirectCheck : NoCheck;
}

int is_check(const Board* B, move m, const Bitboard squares[6])
{
    assert(B->initialized && B->st->sets_ready);
    const int us = B->turn;
    const int ksq = B->king_pos[opp_color(us)];
    const Bitboard occ = B->st->occ;
    const int fsq = m.fsq, tsq = m.tsq;

    if (is_castling(m))
        return castling_check(B, m);
    if (m.ep) {
        const int csq = us == White ? tsq - 8 : tsq + 8;
        const Bitboard occ2 = (occ & ~SquareBB[fsq] & ~SquareBB[csq]) | SquareBB[tsq];
        if (rook_attack(ksq, occ2) & get_RQ(B, us))
            return 2;
        if (bishop_attack(ksq, occ2) & get_BQ(B, us))
            return 2;
    } else if (m.promotion != NoPiece) {
        if (piece_attack(m.promotion, tsq, occ & ~SquareBB[fsq]) & SquareBB[ksq])
            return 1;
    }

    if ((B->st->dcheckers & SquareBB[fsq]) && !(RayBB[ksq][fsq] & SquareBB[tsq]))
        return 2;
    if (m.promotion != NoPiece)
        return 0;
    // The squares were found with the mover still on fsq, as is the
    // occupancy above: a piece that stood between its new square and the king
    // would have been giving check already.
    return (squares[m.piece] & SquareBB[tsq]) ? 1 : 0;
}
