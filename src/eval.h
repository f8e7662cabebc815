// Static evaluation: six tapered terms blended by the non-pawn material, with a
// pawn-structure cache and a cache of computed values; its printed breakdown.
#pragma once

#include <cstdint>

#include "board.h"

struct EvalTerms {
    std::int16_t op[2];
    std::int16_t eg[2];
};

int calc_eval(const Board* B);
// The same value from the baseline copy, whatever the processor, and without
// the cache of computed values: the tests compare the two ways.
int calc_eval_baseline(const Board* B);
void print_eval(const Board* B);
void add_eval(EvalTerms* e1, const EvalTerms* e2);
