// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Every weight of the evaluation in one place, term by term: an opening and an
// endgame value side by side, blended by the phase like the terms they feed.
#pragma once

#include "defs.h"

// ---------------------------------------------------------------------------
// Piece-square shapes (added to the material once, at start-up).  Ranks are
// relative: 0 is the side's own first rank, 7 the far one.

// Distance from the edge, the same from either side: a file's or a rank's
// share of a square's centrality.
inline constexpr int Centre[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
inline constexpr int KnightRankShape[8] = {1, 2, 3, 2, 1, 0, -1, -2};
inline constexpr int KingFileShape[8] = {3, 4, 2, 0, 0, 2, 4, 3};
inline constexpr int KingRankShape[8] = {-7, -6, -5, -4, -3, -2, 0, 1};

inline constexpr Eval PawnFileCentre = {5, 0};      // per step of the file's Centre
inline constexpr Eval PawnCentreSquare = {10, 0};   // d4, e4, d6, e6
inline constexpr Eval PawnBigCentreSquare = {20, 0};  // d5, e5
inline constexpr Eval KnightCentre = {5, 5};        // per step of file and rank Centre
inline constexpr Eval KnightRank = {5, 0};          // per step of KnightRankShape
inline constexpr Eval KnightOwnCorner = {-100, 0};  // a1 and h1
inline constexpr Eval BishopCentre = {2, 3};
inline constexpr Eval BishopLongDiagonal = {4, 0};
inline constexpr Eval BishopFarRank = {-10, 0};
inline constexpr Eval RookFileCentre = {3, 0};
inline constexpr Eval QueenCentre = {0, 4};
inline constexpr Eval QueenFarRank = {-5, 0};
inline constexpr Eval KingPlace = {10, 0};          // per step of KingFileShape + KingRankShape
inline constexpr Eval KingCentre = {0, 12};

// ---------------------------------------------------------------------------
// Material

inline constexpr Eval BishopPair = {50, 50};

// ---------------------------------------------------------------------------
// Mobility: squares neither holding our pawns nor attacked by theirs, counted
// from a par each piece reaches on an average board (a queen counts its lines
// and its diagonals like a rook and a bishop).

inline constexpr int KnightMobilityPar = 3;
inline constexpr int LineMobilityPar = 5;      // ranks and files
inline constexpr int DiagonalMobilityPar = 4;

inline constexpr Eval KnightMobility = {4, 4};  // per square beyond the par
inline constexpr Eval BishopMobility = {5, 5};
inline constexpr Eval RookMobility = {2, 4};
inline constexpr Eval QueenMobility = {1, 2};

// ---------------------------------------------------------------------------
// Rooks: on a file without our pawns (half open: their pawns are still on
// it); rooks and queens on the seventh, where the enemy king is held on the
// eighth or the enemy's unmoved pawns stand.

inline constexpr Eval RookOpenFile = {16, 8};
inline constexpr Eval RookHalfOpenFile = {8, 4};
inline constexpr Eval RookOnSeventh = {20, 40};
inline constexpr Eval QueenOnSeventh = {10, 20};

// ---------------------------------------------------------------------------
// Pawn structure.  An open pawn has no pawn in front of it on its file, so
// that rooks press it from the front.

inline constexpr Eval DoubledPawn = {-10, -20};
inline constexpr Eval IsolatedPawn = {-10, -20};
inline constexpr Eval IsolatedOpenPawn = {-20, -20};
inline constexpr Eval BackwardPawn = {-8, -10};
inline constexpr Eval BackwardOpenPawn = {-16, -10};
inline constexpr Eval SupportedPawn = {5, 0};  // a neighbour beside it or a rank behind

// A passed pawn by relative rank, one rank less when no neighbour supports it;
// the endgame value also a rank less for every step the enemy king stands
// nearer than ours.  The opening value is half the endgame's, rounded down.
inline constexpr Eval PassedPawnBonus[8] = {
    {0, 0}, {2, 5}, {5, 10}, {15, 30}, {25, 50}, {37, 75}, {52, 105}, {0, 0},
};
// Against a bare king and pawns, a passer the king cannot catch: worth
// nearly a queen, less for every step it still has to go.
inline constexpr Eval UnstoppablePasser = {0, 1000};
inline constexpr Eval UnstoppablePasserPerStep = {0, 100};
// Otherwise, a passer whose path to promotion is empty.
inline constexpr Eval FreePasser = {10, 20};

// ---------------------------------------------------------------------------
// Loose men, each costing a share of its value and a fixed part: pawns
// attacked and undefended, pieces attacked and not defended by a pawn (or
// attacked by one).

inline constexpr int LooseValueShare = 32;  // the share is 1 / LooseValueShare
inline constexpr Eval LoosePiece = {5, 10};

// ---------------------------------------------------------------------------
// King safety, an opening term: the enemy's attack count times its attack
// weight, both counted from a base that each shelter pawn lowers.  The weight
// is per attacker of the squares around the king that are safe for it.

inline constexpr int KnightAttackWeight = 2;    // per knight reaching a safe square near the king
inline constexpr int LineAttackWeight = 3;      // per rook or queen on a line to a safe king square
inline constexpr int DiagonalAttackWeight = 2;  // per bishop or queen on a diagonal to one
inline constexpr int PawnStormWeight = 1;       // per safe king square a storming pawn attacks
inline constexpr int KingDangerCountBase = 3;
inline constexpr int KingDangerWeightBase = 9;
inline constexpr int ShelterPawnCount = 1;   // what a shelter pawn takes off the count
inline constexpr int ShelterPawnWeight = 3;  // and off the weight
