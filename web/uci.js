// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what the engine prints.  Nothing here trusts it: a line that does
// not parse gives null, and the caller decides what a bad line costs.

const UciMove = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
const IntFields = new Set(["depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull", "tbhits"]);

export function isUciMove(text) {
    return UciMove.test(text);
}

function toInt(text) {
    return /^-?\d+$/.test(text ?? "") ? Number.parseInt(text, 10) : null;
}

// "info depth 9 multipv 2 score cp -31 upperbound nodes 1200 pv e2e4 e7e5"
// -> {depth: 9, multipv: 2, score: {cp: -31, bound: "upper"}, nodes: 1200,
// pv: ["e2e4", "e7e5"]}.  The score stays in the side to move's view.
// Lines carrying no search result ("info string ...", "info currmove ...")
// give null, and so does anything malformed.
export function parseInfo(line) {
    const t = line.trim().split(/\s+/);
    if (t[0] !== "info")
        return null;
    const info = { multipv: 1, pv: [] };
    for (let i = 1; i < t.length; i++) {
        const key = t[i];
        if (key === "string")
            return null;
        if (IntFields.has(key)) {
            const v = toInt(t[++i]);
            if (v === null)
                return null;
            info[key] = v;
        } else if (key === "score") {
            const kind = t[++i];
            const v = toInt(t[++i]);
            if ((kind !== "cp" && kind !== "mate") || v === null)
                return null;
            info.score = { [kind]: v };
            if (t[i + 1] === "lowerbound" || t[i + 1] === "upperbound")
                info.score.bound = t[++i].slice(0, 5);
        } else if (key === "pv") {
            while (i + 1 < t.length && isUciMove(t[i + 1]))
                info.pv.push(t[++i]);
        } else if (key === "currmove" || key === "currmovenumber" || key === "cpuload") {
            i++;
        }
        // other words are skipped: engines add their own fields
    }
    if (info.depth === undefined || info.multipv < 1)
        return null;
    return info;
}

// "bestmove e2e4 ponder e7e5" -> {move: "e2e4", ponder: "e7e5"}; a reply
// whose move is no move at all gives {move: null, text}.
export function parseBestmove(line) {
    const t = line.trim().split(/\s+/);
    if (t[0] !== "bestmove")
        return null;
    const move = isUciMove(t[1] ?? "") ? t[1] : null;
    return { move, ponder: isUciMove(t[3] ?? "") ? t[3] : null, text: t.slice(1).join(" ") };
}

// The engine prints a mate as a centipawn score this far from zero: a mate
// in p plies is 30000 - p, a mate against the side to move -(30000 - p).
export const MateValue = 30000;
const MateBound = 29872;

// An engine score from the side to move's view, as seen by White: {cp} or
// {mate: moves, whiteMates}; mate 0 is a side already mated.
export function whiteView(score, turn) {
    const moverIsWhite = turn === "w";
    if (score.mate !== undefined) {
        const moverMates = score.mate > 0;
        return { mate: Math.abs(score.mate), whiteMates: moverMates === moverIsWhite };
    }
    if (Math.abs(score.cp) >= MateBound) {
        const plies = MateValue - Math.abs(score.cp);
        return { mate: Math.ceil(plies / 2), whiteMates: (score.cp > 0) === moverIsWhite };
    }
    return { cp: moverIsWhite ? score.cp : -score.cp };
}

// The plies to the mate of a score seen by White, with `turn` to move: the
// side that mates moves first and last.
export function matePlies(white, turn) {
    const moverMates = white.whiteMates === (turn === "w");
    return moverMates ? 2 * white.mate - 1 : 2 * white.mate;
}

// The depth a player reads beside a score.  Once a forced mate is found the
// search goes on deepening to its limit (depth 127) and learns nothing past
// the mate, so beside a mate the depth is at most the mate's plies.
export function depthShown(depth, white, turn) {
    return white.mate !== undefined ? Math.min(depth, matePlies(white, turn)) : depth;
}

// "+0.35", "-1.20", "0.00", "#3" (White mates in 3), "#-2" (Black mates in 2).
export function formatScore(white) {
    if (white.mate !== undefined)
        return `#${white.whiteMates ? "" : "-"}${white.mate}`;
    if (white.cp === 0)
        return "0.00";
    return `${white.cp > 0 ? "+" : "-"}${(Math.abs(white.cp) / 100).toFixed(2)}`;
}

// White's share of the evaluation bar, 0..1.
export function whiteShare(white) {
    if (white.mate !== undefined)
        return white.whiteMates ? 1 : 0;
    return 1 / (1 + Math.pow(10, -white.cp / 400));
}

// The score on the graph, in pawns, clipped so that one wild line does not
// flatten the others; mates sit at the edge.
export const GraphLimit = 8;
export function graphPawns(white) {
    if (white.mate !== undefined)
        return white.whiteMates ? GraphLimit : -GraphLimit;
    return Math.max(-GraphLimit, Math.min(GraphLimit, white.cp / 100));
}
