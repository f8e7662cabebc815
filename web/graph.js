// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation over the whole game, one point per position, White up.
import { GraphLimit, graphPawns } from "./uci.js";

const SvgNs = "http://www.w3.org/2000/svg";
const W = 600, H = 140, Pad = 8;

function el(name, attrs) {
    const e = document.createElementNS(SvgNs, name);
    for (const [k, v] of Object.entries(attrs))
        e.setAttribute(k, v);
    return e;
}

export class EvalGraph {
    // onPick(ply): the user clicked the graph near that position.
    constructor(svg, onPick) {
        this.svg = svg;
        this.count = 0;
        svg.setAttribute("viewBox", `0 0 ${W} ${H}`);
        svg.addEventListener("click", (ev) => {
            const box = svg.getBoundingClientRect();
            const x = ((ev.clientX - box.left) / box.width) * W;
            const ply = Math.round(((x - Pad) / (W - 2 * Pad)) * Math.max(1, this.count));
            onPick(Math.max(0, Math.min(this.count, ply)));
        });
    }

    x(ply) {
        return Pad + (ply * (W - 2 * Pad)) / Math.max(1, this.count);
    }

    // evals[i]: the white-view score of the position after i moves, or
    // undefined where none was searched; count: the moves in the game.
    draw(evals, count, current) {
        this.count = count;
        const y = (p) => H / 2 - (p / GraphLimit) * (H / 2 - Pad);
        const svg = this.svg;
        svg.replaceChildren(
            el("rect", { x: 0, y: 0, width: W, height: H / 2, class: "graph-white-half" }),
            el("rect", { x: 0, y: H / 2, width: W, height: H / 2, class: "graph-black-half" }),
            el("line", { x1: 0, y1: H / 2, x2: W, y2: H / 2, class: "graph-zero" }));
        // current < 0: the position shown is off the game, in a variation.
        if (current >= 0)
            svg.append(el("line", { x1: this.x(current), y1: 0, x2: this.x(current), y2: H, class: "graph-cursor" }));
        // The searched positions joined; in a game only the engine's own
        // positions are searched, so the line steps over the others.
        const points = [];
        for (let i = 0; i <= count; i++) {
            if (evals[i])
                points.push([i, this.x(i), y(graphPawns(evals[i]))]);
        }
        if (points.length > 1)
            svg.append(el("polyline", { points: points.map(([, px, py]) => `${px.toFixed(1)},${py.toFixed(1)}`).join(" "), class: "graph-line" }));
        for (const [i, px, py] of points)
            svg.append(el("circle", { cx: px, cy: py, r: i === current ? 4 : 2.5, class: "graph-point", "data-ply": i }));
    }
}
