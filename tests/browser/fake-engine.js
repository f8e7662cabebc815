// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for web/engine.js with the same exports, for testing the page
// before the engine module exists: a small UCI speaker that answers at once
// from the page's own thread.  It "searches" by ranking the legal moves on
// material and deepens one step every 20 ms, printing MultiPV lines the way
// the engine does, and it always answers a go with one legal bestmove.  With
// UCI_Chess960 on it reads and writes castling as the king taking its rook.
import { readFen, moveOf, uciOf, fenOf, INITIAL_FEN } from "/model.js";
import { makeSan } from "chessops/san";

const Value = { p: 100, n: 300, b: 320, r: 500, q: 900, k: 0 };
const StepMs = 20;

const Letter = { pawn: "p", knight: "n", bishop: "b", rook: "r", queen: "q", king: "k" };

function legalMoves(pos) {
    const out = [];
    for (const [from, tos] of pos.allDests())
        for (const to of tos) {
            const promo = pos.board.get(from).role === "pawn" && (to >> 3) % 7 === 0;
            for (const promotion of promo ? ["queen", "rook", "bishop", "knight"] : [undefined])
                out.push({ from, to, promotion });
        }
    return out;
}

// Moves ranked best first: mates, then captures of the most, then a fixed
// order of the rest so that the same position gets the same answer.
function ranked(pos, chess960) {
    return legalMoves(pos).map((m) => {
        const after = pos.clone();
        const victim = pos.board.get(m.to);
        after.play(m);
        const mate = after.isCheckmate();
        const gain = (victim && victim.color !== pos.turn ? Value[Letter[victim.role]] : 0) + (m.promotion ? Value[Letter[m.promotion]] - 100 : 0);
        const reply = legalMoves(after)[0];
        return { uci: uciOf(pos, m, chess960), mate, score: mate ? 100000 : gain + (after.isCheck() ? 30 : 0), reply: reply && uciOf(after, reply, chess960), san: makeSan(pos, m) };
    }).sort((a, b) => b.score - a.score || (a.uci < b.uci ? -1 : 1));
}

export async function startEngine({ moduleUrl } = {}) {
    const options = new Map([["MultiPV", "1"], ["UCI_LimitStrength", "false"], ["UCI_Elo", "2100"], ["UCI_Chess960", "false"]]);
    const chess960 = () => options.get("UCI_Chess960") === "true";
    let chess = readFen(INITIAL_FEN).pos;
    let search = null;
    let dead = false;

    const engine = {
        onLine: () => {},
        onExit: () => {},
        moduleUrl,
        send(line) {
            if (dead)
                throw new Error("the fake engine was terminated");
            setTimeout(() => dead || handle(String(line).trim()), 0);
        },
        terminate() {
            dead = true;
            if (search)
                clearInterval(search.timer);
        },
    };
    const say = (line) => dead || engine.onLine(line);

    function finish() {
        const s = search;
        clearInterval(s.timer);
        search = null;
        say(`bestmove ${s.best}`);
    }

    function go(args) {
        const num = (k) => (args.includes(k) ? Number(args[args.indexOf(k) + 1]) : null);
        let limit = num("movetime");
        const mine = chess.turn === "white" ? num("wtime") : num("btime");
        if (mine !== null)
            limit = Math.max(10, Math.min(1000, mine / 40));
        // An infinite search never ends by itself, however deep it got.
        const infinite = args.includes("infinite");
        const maxDepth = num("depth") ?? 64;
        const lines = ranked(chess, chess960());
        if (!lines.length) {
            say("info depth 0 score mate 0");
            say("bestmove (none)");
            return;
        }
        const multipv = Math.min(Number(options.get("MultiPV")), lines.length);
        const s = { best: lines[0].uci, depth: 0, started: performance.now() };
        search = s;
        const step = () => {
            if (s.depth >= maxDepth && infinite)
                return;
            s.depth++;
            for (let i = 0; i < multipv; i++) {
                const l = lines[i];
                const score = l.mate ? "cp 29999" : `cp ${l.score - 5 * i + (s.depth % 3)}`;
                const pv = [l.uci, ...(l.reply ? [l.reply] : [])].join(" ");
                say(`info depth ${s.depth}${multipv > 1 ? ` multipv ${i + 1}` : ""} score ${score} nodes ${s.depth * 1000} pv ${pv}`);
            }
            const elapsed = performance.now() - s.started;
            if (!infinite && (s.depth >= maxDepth || (limit !== null && elapsed >= limit)))
                finish();
        };
        s.timer = setInterval(step, StepMs);
        step();
    }

    function handle(line) {
        const t = line.split(/\s+/);
        switch (t[0]) {
        case "uci":
            say("id name Pellark (fake)");
            say("option name MultiPV type spin default 1 min 1 max 256");
            say("option name UCI_LimitStrength type check default false");
            say("option name UCI_Elo type spin default 2100 min 1350 max 2100");
            say("option name UCI_Chess960 type check default false");
            say("uciok");
            break;
        case "isready":
            say("readyok");
            break;
        case "setoption": {
            const m = /^setoption name (.+?) value (.*)$/.exec(line);
            if (m)
                options.set(m[1], m[2]);
            break;
        }
        case "position": {
            const mi = t.indexOf("moves");
            const fen = t[1] === "fen" ? t.slice(2, mi < 0 ? undefined : mi).join(" ") : undefined;
            chess = readFen(fen ?? INITIAL_FEN, { chess960: chess960() }).pos;
            for (const m of mi < 0 ? [] : t.slice(mi + 1))
                chess.play(moveOf(chess, m));
            break;
        }
        case "go":
            if (!search)
                go(t.slice(1));
            break;
        case "stop":
            if (search)
                finish();
            break;
        case "quit":
            engine.terminate();
            engine.onExit(0);
            break;
        default:
            break; // ucinewgame, ponderhit: nothing to do here
        }
    }
    return engine;
}
