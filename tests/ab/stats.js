// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of an A/B match, from game pairs (the same opening played
// twice, the colours swapped).  A pair scores 0, 1/2, 1, 3/2 or 2 points for
// A: the pentanomial counts [LL, LD, DD or WL, WD, WW].  Elo is always A's
// over B, in the logistic model: Elo = -400 log10(1/score - 1).
"use strict";

const PAIR_NAMES = ["LL", "LD", "DD/WL", "WD", "WW"];
// A pair's score as a fraction, per pentanomial class.
const PAIR_SCORES = [0, 0.25, 0.5, 0.75, 1];

// The class of a pair from A's points in its two games (0, 0.5 or 1 each).
function pairClass(points1, points2) {
    return Math.round(2 * (points1 + points2));
}

function eloFromScore(score) {
    if (score <= 0) return -Infinity;
    if (score >= 1) return Infinity;
    return -400 * Math.log10(1 / score - 1);
}

function scoreFromElo(elo) {
    return 1 / (1 + Math.pow(10, -elo / 400));
}

// The mean and the variance of the pair scores; the variance is that of one
// pair (the counts as the distribution), not of the mean.
function pairMoments(penta) {
    const n = penta.reduce((a, b) => a + b, 0);
    const mean = penta.reduce((s, c, k) => s + c * PAIR_SCORES[k], 0) / n;
    const variance = penta.reduce((s, c, k) => s + c * (PAIR_SCORES[k] - mean) ** 2, 0) / n;
    return { n, mean, variance };
}

// The score, Elo and its 95 % interval: score +- 1.96 standard deviations of
// the mean of the pair scores, both ends mapped through the Elo formula.
function summarize(penta) {
    const { n, mean, variance } = pairMoments(penta);
    if (!n) return { pairs: 0, score: NaN, elo: NaN, low: NaN, high: NaN };
    const half = 1.96 * Math.sqrt(variance / n);
    return { pairs: n, score: mean, elo: eloFromScore(mean), low: eloFromScore(mean - half), high: eloFromScore(mean + half) };
}

// The sequential probability ratio test of H0: Elo = elo0 against H1: Elo =
// elo1 (logistic Elo), with alpha = beta = 0.05 unless given.  The
// log-likelihood ratio is the generalised SPRT's normal approximation on the
// pair scores (mean x, variance v of one pair, N pairs):
//
//     s0 = 1 / (1 + 10^(-elo0/400)),  s1 = 1 / (1 + 10^(-elo1/400))
//     LLR = N (s1 - s0) (2 x - s0 - s1) / (2 v)
//
// Every count gets half a pair more (a Dirichlet(1/2) prior): the first
// pairs, often all of one or two kinds, would otherwise show a variance near
// 0 and decide the test at once (one WW pair: LLR 18 for 0 against 50 Elo);
// over hundreds of pairs the 2.5 pairs added hardly matter.  Bounds:
// ln(beta / (1 - alpha)) and ln((1 - beta) / alpha), -2.94 and +2.94.
function sprt(penta, elo0, elo1, alpha = 0.05, beta = 0.05) {
    const lower = Math.log(beta / (1 - alpha));
    const upper = Math.log((1 - beta) / alpha);
    let llr = 0;
    if (penta.some((c) => c > 0)) {
        const { n, mean, variance } = pairMoments(penta.map((c) => c + 0.5));
        const s0 = scoreFromElo(elo0);
        const s1 = scoreFromElo(elo1);
        llr = (n * (s1 - s0) * (2 * mean - s0 - s1)) / (2 * variance);
    }
    const verdict = llr >= upper ? "H1 accepted" : llr <= lower ? "H0 accepted" : "continuing";
    return { llr, lower, upper, verdict };
}

function formatElo(elo) {
    if (elo === Infinity) return "+inf";
    if (elo === -Infinity) return "-inf";
    const r = Math.round(elo * 10) / 10;
    return (r >= 0 ? "+" : "") + r.toFixed(1);
}

module.exports = { PAIR_NAMES, pairClass, eloFromScore, scoreFromElo, summarize, sprt, formatElo };
