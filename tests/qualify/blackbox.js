#!/usr/bin/env node
// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's command streams through the shipped programs, as black boxes:
// each input becomes the whole standard input (a file, as the harness gives it)
// of one run of each program.
//
//   node tests/qualify/blackbox.js --harness FILE --streams DIR --faults DIR [--json FILE]
//       [--parallel N] --program NAME:TIMEOUT_S:COMMAND... INPUT_DIR...
//
// The stream is the one the harness (tests/fuzz/fuzz_commands.cpp) feeds the
// engine: the harness rewrites the lines that would run for minutes ("perft"
// depths, "Hash" sizes) in place, and prints the result when FUZZ_SHOW_INPUT
// is set, between libFuzzer's "Running: FILE" and "Executed FILE" lines; the
// streams are taken from there (DIR of --streams), so no second copy of the
// rules can drift from the harness.  An input on which the harness fails
// twice gets no stream, and counts as a fault; one on which it fails once is
// listed.  Either is kept, with what the harness said, in FAULTS/harness.
//
// A run is a fault when the program ends by a signal or with a status other
// than 0, runs past TIMEOUT_S seconds, writes anything on stderr (a checked
// build's assertion report goes there), or its answers do not match the
// stream.  The answers are counted as the engine reads the stream: lines end
// at a newline (a CR before it dropped), a line longer than 32767 characters
// is refused, a NUL ends the command, only spaces separate words, and the
// first line that holds no word, or is "quit", ends the session: nothing after
// it is read.  Of the lines read,
//   - every "isready" gets exactly one "readyok" and every "uci" one "uciok"
//     (neither is ever deferred nor dropped, during a search or not);
//   - a "go" whose search runs (every one of wtime btime winc binc movetime
//     nodes depth has its value) gets at most one "bestmove", and the first
//     such "go" gets one for certain: it is read while no search runs.  A later
//     one may be read during a search, deferred until it ends, and dropped when
//     the input ends during that search, which depends on how far the search
//     got before it looked at its input; so the count of "bestmove" lines must
//     lie between 1 and the number of such "go" lines (0 when there is none),
//     and each must name a move ("bestmove e2e4", "e7e8q", or "0000").
// A run in which wine could not start the program at all (under load it now
// and then fails to: wine's message is the first output, or the relay's
// "cannot start" is) is run again, twice at most, and counted as relaunched.
// Nothing of the engine ran in such a run.
// A fault keeps the stream as FAULTS/NAME/INPUT and a record of the run beside
// it (INPUT.txt).  An interrupt (SIGINT, SIGTERM) ends the runs under way and
// writes the report of those finished, marked "interrupted" (status 130).
// Exit status 1: a fault.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const path = require("path");

const LINE_SIZE = 32768;
const GO_PARAMS = new Set(["wtime", "btime", "winc", "binc", "movetime", "nodes", "depth"]);
const HARNESS_BATCH = 64;
const WINE_LAUNCH_FAILURE = "Application could not be started";
const RELAY_LAUNCH_FAILURE = "relay: cannot start ";

function usage(message) {
    console.error(`blackbox: ${message}`);
    console.error("usage: node blackbox.js --harness FILE --streams DIR --faults DIR [--json FILE] [--parallel N]" +
        " --program NAME:TIMEOUT_S:COMMAND... INPUT_DIR...");
    process.exit(2);
}

function parseArgs(argv) {
    if (argv.includes("--help") || argv.includes("-h")) {
        console.log(fs.readFileSync(__filename, "latin1").split("\n").slice(2)
            .filter((l) => l.startsWith("//")).map((l) => l.slice(3)).join("\n"));
        process.exit(0);
    }
    const opts = { harness: null, streams: null, faults: null, json: null, parallel: 4, programs: [], inputs: [] };
    for (let i = 0; i < argv.length; i++) {
        const a = argv[i];
        const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
        switch (a) {
            case "--harness": opts.harness = value(); break;
            case "--streams": opts.streams = value(); break;
            case "--faults": opts.faults = value(); break;
            case "--json": opts.json = value(); break;
            case "--parallel": opts.parallel = Math.max(1, Math.floor(Number(value())) || 1); break;
            case "--program": {
                const m = /^([^:]+):(\d+(?:\.\d+)?):(.+)$/.exec(value());
                if (!m) usage("--program wants NAME:TIMEOUT_S:COMMAND");
                opts.programs.push({ name: m[1], timeoutMs: Number(m[2]) * 1000, command: m[3].split(" ").filter(Boolean) });
                break;
            }
            default:
                if (a.startsWith("--")) usage(`unknown option ${a}`);
                opts.inputs.push(a);
        }
    }
    if (!opts.harness || !opts.streams || !opts.faults) usage("--harness, --streams and --faults are needed");
    if (!opts.programs.length) usage("no --program");
    if (!opts.inputs.length) usage("no input directory");
    return opts;
}

// The answers a stream asks for, counted the way the engine reads it (see the
// top of this file).
function expectations(buf) {
    let readyok = 0, uciok = 0, go = 0, pos = 0;
    while (pos < buf.length) {
        const nl = buf.indexOf(0x0a, pos);
        const end = nl < 0 ? buf.length : nl;
        let len = end - pos;
        if (len > 0 && buf[end - 1] === 0x0d) len--;
        const line = buf.subarray(pos, pos + len);
        pos = nl < 0 ? buf.length : nl + 1;
        if (len > LINE_SIZE - 1) continue;
        const nul = line.indexOf(0);
        const words = line.subarray(0, nul < 0 ? line.length : nul).toString("latin1").split(" ").filter(Boolean);
        if (!words.length || words[0] === "quit") break;
        if (words[0] === "isready") readyok++;
        else if (words[0] === "uci") uciok++;
        else if (words[0] === "go" && searches(words.slice(1))) go++;
    }
    return { readyok, uciok, go };
}

// Whether "go" with these words searches: every limit word has its value.
function searches(words) {
    for (let i = 0; i < words.length; i++) {
        if (!GO_PARAMS.has(words[i])) continue;
        if (i + 1 >= words.length) return false;
        i++;
    }
    return true;
}

// What is wrong with a run's output, or null.
function checkAnswers(stdout, want) {
    const lines = stdout.split("\n").map((l) => l.replace(/\r$/, ""));
    const count = (w) => lines.filter((l) => l === w).length;
    const best = lines.filter((l) => /^bestmove(\s|$)/.test(l));
    const wrong = [];
    if (count("readyok") !== want.readyok) wrong.push(`${count("readyok")} "readyok" for ${want.readyok} "isready"`);
    if (count("uciok") !== want.uciok) wrong.push(`${count("uciok")} "uciok" for ${want.uciok} "uci"`);
    const least = want.go ? 1 : 0;
    if (best.length < least || best.length > want.go) {
        wrong.push(`${best.length} "bestmove" for ${want.go} "go" that search (${least} to ${want.go} expected)`);
    }
    const bad = best.find((l) => !/^bestmove ([a-h][1-8][a-h][1-8][nbrq]?|0000)$/.test(l));
    if (bad !== undefined) wrong.push(`malformed answer "${bad}"`);
    return wrong.length ? wrong.join("; ") : null;
}

// Runs `command` with `stdinFile` as its standard input, in a process group
// of its own (so that a timeout ends qemu's or wine's children too).  The run
// ends when the process exits: its output pipes may stay open past that, when
// the run started the wine server, which keeps them; what the program wrote is
// read for a second more.
function run(command, stdinFile, timeoutMs, running) {
    return new Promise((resolve) => {
        const fd = fs.openSync(stdinFile, "r");
        const started = Date.now();
        const child = spawn(command[0], command.slice(1), { stdio: [fd, "pipe", "pipe"], detached: true });
        fs.closeSync(fd);
        running.add(child);
        const out = [], err = [];
        let timedOut = false, exited = null, grace = null, ms = 0;
        child.stdout.on("data", (c) => out.push(c));
        child.stderr.on("data", (c) => err.push(c));
        const timer = setTimeout(() => {
            timedOut = true;
            try { process.kill(-child.pid, "SIGKILL"); } catch { /* gone */ }
        }, timeoutMs);
        const finish = () => {
            if (!running.has(child)) return;
            clearTimeout(timer);
            clearTimeout(grace);
            running.delete(child);
            child.stdout.destroy();
            child.stderr.destroy();
            resolve({ code: exited.code, signal: exited.signal, timedOut, ms,
                stdout: Buffer.concat(out).toString("latin1"), stderr: Buffer.concat(err).toString("latin1") });
        };
        child.on("error", (e) => {
            err.push(Buffer.from(`cannot run ${command.join(" ")}: ${e.message}\n`));
            exited = exited || { code: null, signal: null };
            grace = grace || setTimeout(finish, 1000);
        });
        child.on("exit", (code, signal) => {
            exited = { code, signal };
            ms = Date.now() - started;
            clearTimeout(timer);
            grace = setTimeout(finish, 1000);
        });
        child.on("close", (code, signal) => {
            exited = exited || { code, signal };
            ms = ms || Date.now() - started;
            finish();
        });
    });
}

// Runs `work` over `items`, `parallel` at a time, until done or stopped.
async function pool(items, parallel, work, stopped) {
    let next = 0;
    await Promise.all(Array.from({ length: Math.min(parallel, items.length) }, async () => {
        while (next < items.length && !stopped()) await work(items[next++]);
    }));
}

// The stream of each input, as the harness feeds it; returns the inputs that
// have one and the names of those on which the harness failed.
async function makeStreams(opts, inputs, running, stopped) {
    fs.mkdirSync(opts.streams, { recursive: true });
    const failed = [], flaky = [];
    const batches = [];
    for (let i = 0; i < inputs.length; i += HARNESS_BATCH) batches.push(inputs.slice(i, i + HARNESS_BATCH));
    const env = { ...process.env, FUZZ_SHOW_INPUT: "1" };
    const dump = (batch) => new Promise((resolve) => {
        // Without leak detection: with it, libFuzzer runs an input a second
        // time when its allocations do not balance, and prints it twice.
        const child = spawn(opts.harness, ["-timeout=10", "-rss_limit_mb=4096", "-detect_leaks=0", ...batch.map((x) => x.file)],
            { stdio: ["ignore", "ignore", "pipe"], env, detached: true });
        running.add(child);
        const err = [];
        child.stderr.on("data", (c) => err.push(c));
        child.on("close", () => { running.delete(child); resolve({ text: Buffer.concat(err) }); });
    });
    // The stream of input x in the harness's report `text`, after offset
    // `from`: written out, and the offset past it returned; -1 if not there.
    const extract = (text, x, from) => {
        const head = Buffer.from(`Running: ${x.file}\n`);
        const at = text.indexOf(head, from);
        const start = at + head.length, end = start + fs.statSync(x.file).size;
        if (at < 0 || text.subarray(end, end + 9).toString() !== "Executed ") return -1;
        fs.writeFileSync(x.stream, text.subarray(start, end));
        return end;
    };
    await pool(batches, opts.parallel, async (batch) => {
        const { text } = await dump(batch);
        let from = 0;
        for (const [k, x] of batch.entries()) {
            if (stopped()) return;
            from = extract(text, x, from);
            if (from >= 0) continue;
            // The harness stopped at a failing input: the rest one by one, a
            // failing one twice.  What the harness said of it is kept in
            // FAULTS/harness with the input; one that fails once only is fed
            // all the same, and listed apart.
            for (const y of batch.slice(k)) {
                for (let attempt = 0; attempt < 2 && !stopped(); attempt++) {
                    const one = await dump([y]);
                    if (extract(one.text, y, 0) >= 0) {
                        if (attempt) flaky.push(y.name);
                        break;
                    }
                    const dir = path.join(opts.faults, "harness");
                    fs.mkdirSync(dir, { recursive: true });
                    fs.copyFileSync(y.file, path.join(dir, y.name));
                    fs.writeFileSync(path.join(dir, `${y.name}.txt`), one.text.toString("latin1"));
                    if (attempt) failed.push(y.name);
                }
            }
            return;
        }
    }, stopped);
    return { ready: inputs.filter((x) => fs.existsSync(x.stream)), failed, flaky };
}

async function main() {
    const opts = parseArgs(process.argv.slice(2));
    const running = new Set();
    let interrupted = false;
    const stopped = () => interrupted;
    const report = { interrupted: false, inputs: 0, streamSeconds: 0, harnessFailed: [], harnessFlaky: [], programs: [] };
    const write = () => {
        report.interrupted = interrupted;
        if (opts.json) fs.writeFileSync(opts.json, JSON.stringify(report, null, 1) + "\n");
    };
    const status = () => (report.harnessFailed.length || report.programs.some((p) => p.faults.length) ? 1 : interrupted ? 130 : 0);
    const stop = () => {
        if (interrupted) return;
        interrupted = true;
        for (const c of running) {
            try { process.kill(-c.pid, "SIGKILL"); } catch { /* gone */ }
        }
        // The runs under way end as killed; they are not counted.
        setTimeout(() => { write(); process.exit(status()); }, 200);
    };
    process.on("SIGINT", stop);
    process.on("SIGTERM", stop);

    // The inputs, named after their directory: "corpus-<sha1>", "seed-crlf".
    const inputs = [];
    for (const dir of opts.inputs) {
        const tag = path.basename(dir);
        for (const f of fs.readdirSync(dir).sort()) {
            const file = path.join(dir, f);
            if (!fs.statSync(file).isFile()) continue;
            inputs.push({ name: `${tag}-${f}`, file, stream: path.join(opts.streams, `${tag}-${f}`) });
        }
    }
    report.inputs = inputs.length;
    let t0 = Date.now();
    fs.rmSync(opts.streams, { recursive: true, force: true });
    const { ready, failed, flaky } = await makeStreams(opts, inputs, running, stopped);
    report.harnessFailed = failed;
    report.harnessFlaky = flaky;
    report.streamSeconds = Math.round((Date.now() - t0) / 1000);
    console.log(`blackbox: ${ready.length} streams of ${inputs.length} inputs in ${report.streamSeconds} s` +
        (failed.length ? `; the harness FAILED on ${failed.join(", ")}` : "") +
        (flaky.length ? `; the harness failed once on ${flaky.join(", ")}, not on a second run` : ""));
    const wanted = new Map(ready.map((x) => [x.name, expectations(fs.readFileSync(x.stream))]));

    for (const program of opts.programs) {
        if (interrupted) break;
        const entry = { name: program.name, command: program.command.join(" "), timeoutS: program.timeoutMs / 1000,
            inputs: ready.length, run: 0, seconds: 0, slowestMs: 0, slowest: "", relaunched: 0, faults: [] };
        report.programs.push(entry);
        t0 = Date.now();
        await pool(ready, opts.parallel, async (x) => {
            let r;
            for (let attempt = 0; ; attempt++) {
                r = await run(program.command, x.stream, program.timeoutMs, running);
                const unstarted = r.stdout.startsWith(WINE_LAUNCH_FAILURE) || r.stderr.startsWith(RELAY_LAUNCH_FAILURE);
                if (attempt === 2 || r.code === 0 || !unstarted) break;
                entry.relaunched++;
            }
            if (interrupted) return;
            entry.run++;
            if (r.ms > entry.slowestMs) { entry.slowestMs = r.ms; entry.slowest = x.name; }
            const want = wanted.get(x.name);
            let kind = null;
            if (r.timedOut) kind = `hang: no end within ${program.timeoutMs / 1000} s`;
            else if (r.signal) kind = `killed by ${r.signal}`;
            else if (r.code !== 0) kind = `exit status ${r.code}`;
            else if (r.stderr.length) kind = `wrote on stderr: ${JSON.stringify(r.stderr.trim().split("\n")[0].slice(0, 160))}`;
            else {
                const wrong = checkAnswers(r.stdout, want);
                if (wrong) kind = `answers: ${wrong}`;
            }
            if (!kind) return;
            const dir = path.join(opts.faults, program.name);
            fs.mkdirSync(dir, { recursive: true });
            fs.copyFileSync(x.stream, path.join(dir, x.name));
            fs.writeFileSync(path.join(dir, `${x.name}.txt`), [
                `${program.name}: ${kind}`, `command: ${entry.command} <${x.name}`, `input: ${x.file}`,
                `expected: ${want.readyok} readyok, ${want.uciok} uciok, ${want.go ? 1 : 0} to ${want.go} bestmove`,
                `status ${r.code}, signal ${r.signal || "none"}, ${r.ms} ms`,
                "--- stderr", r.stderr.split("\n").slice(0, 40).join("\n"),
                "--- stdout (last 40 lines)", r.stdout.split("\n").slice(-40).join("\n"), ""].join("\n"));
            entry.faults.push({ input: x.name, kind, kept: path.join(dir, x.name) });
            console.log(`  FAULT ${program.name} ${x.name}: ${kind}`);
        }, stopped);
        entry.seconds = Math.round((Date.now() - t0) / 1000);
        console.log(`blackbox ${program.name}: ${entry.run} of ${entry.inputs} inputs, ${entry.faults.length} fault(s),` +
            ` ${entry.seconds} s, slowest ${entry.slowestMs} ms (${entry.slowest})` +
            (entry.relaunched ? `; wine failed to start it ${entry.relaunched} time(s), run again` : ""));
    }
    if (interrupted) return;
    write();
    process.exitCode = status();
}

main().catch((err) => {
    console.error(`blackbox: internal error: ${err.stack || err}`);
    process.exit(3);
});
