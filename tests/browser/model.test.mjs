// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// web/model.js under Node: set-ups refused with the reason, the game tree
// that keeps every move, the clock, the results and PGN both ways.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Model, readFen, INITIAL_FEN, chess960Rank, chess960Fen, chess960Number, castlingByDestination, engineOptions } from "../../web/model.js";
import { whiteView, formatScore, depthShown } from "../../web/uci.js";
import { readFileSync } from "node:fs";
import { decodeOpenings, encodeOpenings, openingAlong } from "../../web/openings.js";

test("impossible set-ups are refused with what is wrong; a 4-field FEN gets its counters", () => {
    const cases = [
        ["4k3/8/8/8/8/8/8/4R2K w - - 0 1", /not to move is in check/],
        ["4k3/8/8/8/8/8/8/4r2K b - - 0 1", /not to move is in check/],
        ["8/8/8/8/8/8/8/Kk6 w - - 0 1", /next to each other/],
        ["4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", /more than eight pawns/],
        ["4k3/8/8/8/8/8/8/P3K3 w - - 0 1", /first or last rank/],
        ["8/8/8/8/8/8/8/4K3 w - - 0 1", /exactly one king/],
        ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", /castling right/],
        ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", /en-passant/],
        ["NNNNNNNN/NNN5/8/8/8/8/8/k6K w - - 0 1", /promoted pieces/],
        ["not a fen", /not a FEN/],
    ];
    for (const [fen, why] of cases)
        assert.match(readFen(fen).error ?? "accepted", why, fen);
    assert.equal(readFen("r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -").fen,
        "r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1");
    assert.equal(readFen(INITIAL_FEN).fen, INITIAL_FEN);
});

test("mates read from the engine's centipawn mate range and from score mate", () => {
    const cases = [
        [{ cp: 29997 }, "w", "#2"], [{ cp: 29997 }, "b", "#-2"], [{ cp: -29996 }, "w", "#-2"],
        [{ cp: -29998 }, "b", "#1"], [{ cp: 29872 }, "w", "#64"], [{ cp: 29871 }, "w", "+298.71"],
        [{ mate: 3 }, "b", "#-3"], [{ cp: -35 }, "b", "+0.35"],
    ];
    for (const [score, turn, want] of cases)
        assert.equal(formatScore(whiteView(score, turn)), want, JSON.stringify([score, turn]));
    // Beside a mate the depth is at most its plies: the engine deepens to
    // 127 once it has found one.
    const depths = [
        [{ cp: -29998 }, "b", 127, 2], [{ cp: 29999 }, "w", 127, 1], [{ cp: 29997 }, "b", 5, 3],
        [{ cp: 29995 }, "w", 3, 3], [{ mate: -2 }, "w", 40, 4], [{ mate: 3 }, "b", 40, 5], [{ cp: 120 }, "w", 127, 127],
    ];
    for (const [score, turn, depth, want] of depths)
        assert.equal(depthShown(depth, whiteView(score, turn), turn), want, JSON.stringify([score, turn, depth]));
});

test("a move at an earlier position starts a variation; nothing is dropped; promote and delete", () => {
    const m = new Model({ mode: "analyse" });
    for (const u of ["e2e4", "e7e5", "g1f3", "b8c6"])
        assert.ok(m.play(u), u);
    m.step(-3);
    assert.ok(m.play("c7c5"));
    assert.deepEqual(m.mainLine().slice(1).map((n) => n.san), ["e4", "e5", "Nf3", "Nc6"]);
    assert.equal(m.onMainLine(), false);
    assert.match(m.pgn(), /1\. e4 e5 \( 1\.\.\. c5 \) 2\. Nf3 Nc6/);
    m.play("g1f3");
    assert.ok(m.promote(m.path[2]));
    assert.deepEqual(m.mainLine().slice(1).map((n) => n.san), ["e4", "c5", "Nf3"]);
    assert.ok(m.remove(m.path[2]));
    assert.deepEqual(m.mainLine().slice(1).map((n) => n.san), ["e4", "e5", "Nf3", "Nc6"]);
    assert.equal(m.ply, 1);
    m.step(Infinity);
    assert.equal(m.ply, 4);
    m.step(-Infinity);
    assert.equal(m.ply, 0);
});

test("PGN in with variations, comments, NAGs, evaluations and clocks; out with the standard headers", () => {
    const text = `[Event "Club"]\n[White "A"]\n[Black "B"]\n[Result "1-0"]\n[TimeControl "300+3"]\n\n` +
        `1. e4 { [%eval 0.30] [%clk 0:05:00] } e5 $1 ( 1... c5 { Sicilian } 2. Nf3 ) 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n`;
    const m = new Model();
    assert.equal(m.loadPgn(text), null);
    assert.equal(m.outcome().reason, "White won by checkmate");
    const out = m.pgn();
    for (const h of ["Event", "Site", "Date", "Round", "White", "Black", "Result", "TimeControl", "Termination"])
        assert.match(out, new RegExp(`^\\[${h} "`, "m"), h);
    assert.match(out, /\[Result "1-0"\]/);
    assert.match(out, /e4 \{ \[%eval 0\.30\] \[%clk 0:05:00\] \} (1\.\.\. )?e5 \$1 \( 1\.\.\. c5 \{ Sicilian \} 2\. Nf3 \)/);
    const back = new Model();
    back.loadPgn(out);
    assert.equal(back.pgn(), out);
    assert.match(new Model().loadPgn("1. e4 e5 2. Ke3 *") ?? "", /Ke3/);
    assert.throws(() => new Model().loadPgn(`[FEN "4k3/8/8/8/8/8/8/4R2K w - - 0 1"]\n\n*`), /start position/);
    const set = new Model();
    set.loadPgn(`[SetUp "1"]\n[FEN "4k3/8/8/8/8/8/8/R3K3 w Q -"]\n\n1. O-O-O *`);
    assert.equal(set.current.uci, "e1c1");
    assert.match(set.pgn(), /\[FEN "4k3\/8\/8\/8\/8\/8\/8\/R3K3 w Q - 0 1"\]/);
});

test("results: the flag against a lone king is a draw, take-back never revives a finished game", () => {
    const lone = new Model({ clock: "1+0" }).newGame("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", { human: "w" });
    lone.play("a1a7");
    lone.charge("w", 0);
    lone.play("e8d8");
    lone.charge("b", 10);
    assert.equal(lone.checkFlag(10 + 60001), true);
    assert.equal(lone.gameOutcome().result, "1/2-1/2");
    const real = new Model({ clock: "1+0" }).newGame("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", { human: "b" });
    real.play("a1a7");
    real.charge("w", 0);
    assert.equal(real.checkFlag(60001), true);
    assert.equal(real.gameOutcome().result, "1-0");
    assert.equal(real.takeBack(), false);
    assert.equal(real.mainLine().length, 2);

    const m = new Model({ clock: "3+2" });
    assert.equal(m.clockRunning(), false, "the clock waits for White's first move");
    m.play("e2e4");
    m.charge("w", 1000);
    assert.equal(m.clock.left.w, 180000, "White's first move is free");
    m.play("e7e5");
    m.charge("b", 6000);
    assert.equal(m.clock.left.b, 180000 - 5000 + 2000);
    assert.equal(m.takeBack(), true);
    assert.equal(m.ply, 0);
    assert.equal(m.resign(), true);
    assert.equal(m.result(), "0-1");
});

test("a draw offer is taken only late and near level; the game survives JSON", () => {
    const m = new Model();
    m.play("e2e4");
    m.current.eval = { cp: 10 };
    assert.equal(m.offerDraw(), false, "too early");
    const late = new Model().newGame("4k3/8/8/8/8/8/8/R3K3 w - - 0 40");
    late.play("a1a2");
    late.current.eval = { cp: 20 };
    assert.equal(late.offerDraw(), true);
    late.current.eval = { cp: 500 };
    const again = new Model().newGame("4k3/8/8/8/8/8/8/R3K3 w - - 0 40");
    again.play("a1a2");
    again.current.eval = { cp: 500 };
    assert.equal(again.offerDraw(), false, "the engine is losing: no draw");
    const copy = Model.fromJSON(JSON.parse(JSON.stringify(late.toJSON())));
    assert.equal(copy.pgn(), late.pgn());
    assert.equal(copy.current.fen, late.current.fen);
});

test("opening names by position: transpositions find theirs, a move out of the book keeps it, the table reads back", () => {
    const table = decodeOpenings(readFileSync(new URL("../../web/openings.txt", import.meta.url), "utf8"));
    assert.ok(table.size > 3000, `${table.size} openings`);
    const named = (ucis) => {
        const m = new Model({ mode: "analyse" });
        for (const u of ucis)
            assert.ok(m.play(u), u);
        const hit = openingAlong(table, m.path.map((n) => n.fen));
        return hit && `${hit.eco} ${hit.name}`;
    };
    const cases = [
        [[], null],
        [["e2e4", "c7c5"], "B20 Sicilian Defense"],
        [["e2e4", "c7c5", "a2a3", "h7h6", "h2h3"], "B20 Sicilian Defense: Mengarini Variation"], // then out of the book
        [["g1f3", "d7d5", "d2d4"], "D02 Queen's Pawn Game: Zukertort Variation"],
        [["d2d4", "d7d5", "g1f3"], "D02 Queen's Pawn Game: Zukertort Variation"],
        [["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"], "C78 Ruy Lopez: Morphy Defense"],
        [["e2e4", "e7e6", "d2d4", "d7d5", "e4e5", "c7c5", "c2c3"], "C02 French Defense: Advance Variation"],
    ];
    for (const [ucis, want] of cases)
        assert.equal(named(ucis), want, ucis.join(" "));
    const entries = [
        { epd: "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", eco: "B00", name: "King's Pawn Game" },
        { epd: "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", eco: "C20", name: "King's Pawn Game: Main Line" },
    ];
    const back = decodeOpenings(encodeOpenings(entries, "a header"));
    assert.deepEqual([...back.values()], entries.map(({ eco, name }) => ({ eco, name })));
    assert.throws(() => encodeOpenings([{ ...entries[0], eco: "Z99" }]), /not an ECO code/);
});

test("Chess960: the standard numbering, castling by the king's square or onto its rook, PGN both ways", () => {
    for (const [n, rank] of [[0, "BBQNNRKR"], [1, "BQNBNRKR"], [205, "QNRBKNBR"], [518, "RNBQKBNR"], [959, "RKRNNQBB"]])
        assert.equal(chess960Rank(n), rank, `position ${n}`);
    const ranks = new Set();
    for (let n = 0; n < 960; n++) {
        const r = chess960Rank(n);
        ranks.add(r);
        assert.match(r, /^[^K]*R[^K]*K[^K]*R[^K]*$/, `${n}: the king between the rooks`);
        assert.notEqual(r.indexOf("B") % 2, r.lastIndexOf("B") % 2, `${n}: bishops on both colours`);
        assert.equal(chess960Number(chess960Fen(n)), n);
        assert.ok(readFen(chess960Fen(n), { chess960: true }).pos, `${n} is a legal start`);
    }
    assert.equal(ranks.size, 960);
    assert.equal(chess960Number(INITIAL_FEN), 518);
    assert.equal(chess960Number("qnrbknbr/pppppppp/8/8/8/8/PPPPPPPP/QNRBKNBR w Kkq - 0 1"), null);
    assert.throws(() => chess960Rank(960), /0 to 959/);

    const m = new Model({ mode: "analyse", chess960: true });
    m.newGame(chess960Fen(205));
    for (const u of ["f1g3", "f8g6", "h2h3", "h7h6", "g1h2", "g8h7"])
        assert.ok(m.play(u), u);
    assert.deepEqual([...castlingByDestination(m.position())], [["e1g1", "e1h1"]]);
    assert.equal(m.play("e1h1").san, "O-O");
    assert.equal(m.play("e8h8").uci, "e8h8");
    // The king one step from where castling puts it: that square is a plain
    // king move, so castling there is by the rook only.
    assert.deepEqual([...castlingByDestination(readFen("2rkr3/2p1p3/8/8/8/8/PPP5/RK6 w Q - 0 1", { chess960: true }).pos)], []);
    assert.deepEqual([...castlingByDestination(readFen("1r2k3/8/8/8/8/8/8/R4K1R w HAb - 0 1", { chess960: true }).pos)], [["f1c1", "f1a1"]]);
    assert.equal(engineOptions(m.settings, "analyse").UCI_Chess960, true);

    const pgn = m.pgn();
    assert.match(pgn, /\[Variant "Chess960"\]\n\[SetUp "1"\]\n\[FEN "qnrbknbr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/QNRBKNBR w KQkq - 0 1"\]/);
    const back = new Model();
    back.loadPgn(pgn);
    assert.equal(back.settings.chess960, true);
    assert.deepEqual(back.mainLine().map((n) => n.uci), m.mainLine().map((n) => n.uci));
    assert.throws(() => new Model().loadPgn(`[Variant "Atomic"]\n\n1. e4 *`), /not one this page plays/);
});
