#!/usr/bin/env python3
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the browser wrapper (web/engine.js, web/engine-worker.js) in headless
Chromium: the handshake, the bench signature, "isready" and "stop" during
"go infinite", and the largest table.

Usage:
    browser_check.py [--module /build/wasm/pellark.wasm] [--browser chromium]
                     [--timeout SECONDS]

Serves the repository on 127.0.0.1 with the cross-origin isolation headers
the engine's SharedArrayBuffer needs, opens tests/wasm/browser-check.html,
and prints the cases the page reports, then "N passed, N failed".
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Handler(SimpleHTTPRequestHandler):
    extensions_map = {**SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript"}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(204)
        self.end_headers()
        self.server.report = json.loads(body)
        self.server.reported.set()

    def log_message(self, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--module", default="/build/wasm/pellark.wasm")
    ap.add_argument("--browser", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--timeout", type=float, default=300)
    args = ap.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.reported = threading.Event()
    server.report = None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/tests/wasm/browser-check.html?module={args.module}"

    profile = tempfile.mkdtemp(prefix="pellark-browser-")
    command = [args.browser, "--headless=new", "--disable-gpu", "--no-first-run",
               "--disable-extensions", f"--user-data-dir={profile}", url]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    browser = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        if not server.reported.wait(args.timeout):
            err = b""
            if browser.poll() is not None:
                err = browser.stderr.read()
            print(f"FAIL browser: no report within {args.timeout:g} s"
                  + (f"\n  {err.decode(errors='replace')[-2000:]}" if err else ""))
            print("browser: 0 passed, 1 failed")
            return 1
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    failed = 0
    for case in server.report:
        if case["ok"]:
            note = f"; {case['note']}" if case.get("note") else ""
            print(f"PASS browser {case['name']} ({case['ms']} ms{note})")
        else:
            failed += 1
            print(f"FAIL browser {case['name']}: {case['error']}")
    print(f"browser: {len(server.report) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
