// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * relay: run a Windows console program with its standard input on a true
 * Windows anonymous pipe.
 *
 *     relay.exe PROGRAM [ARGS...]
 *
 * Under wine a Unix pipe handed to a program as stdin is not a Windows pipe:
 * PeekNamedPipe fails on it (ERROR_BAD_COMMAND, 50), so an engine that polls
 * for pending input with it would take input to be always pending.  The relay
 * starts PROGRAM with stdin on a pipe made by CreatePipe (stdout and stderr
 * are inherited), copies its own stdin into that pipe as soon as each chunk
 * arrives, closes the pipe when its own stdin ends, and exits with PROGRAM's
 * exit code once PROGRAM has ended, even if its own stdin is still open.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HANDLE pipe_write = INVALID_HANDLE_VALUE;

static void fail(const char* what)
{
    fprintf(stderr, "relay: %s failed (error %lu)\n", what, (unsigned long)GetLastError());
    fflush(stderr);
    ExitProcess(125);
}

/* Appends one argument to a command line, quoted so that the C runtime of the
 * started program splits it back into the same argv element. */
static void append_arg(char* out, size_t* len, const char* arg)
{
    size_t n = *len;
    int quote = arg[0] == '\0' || strpbrk(arg, " \t\"") != NULL;

    if (n > 0)
        out[n++] = ' ';
    if (!quote) {
        size_t k = strlen(arg);
        memcpy(out + n, arg, k);
        *len = n + k;
        return;
    }
    out[n++] = '"';
    for (const char* p = arg;; ++p) {
        size_t backslashes = 0;
        while (*p == '\\') {
            ++backslashes;
            ++p;
        }
        if (*p == '\0') {
            /* Backslashes before the closing quote are doubled. */
            for (size_t i = 0; i < 2 * backslashes; ++i)
                out[n++] = '\\';
            break;
        }
        if (*p == '"') {
            for (size_t i = 0; i < 2 * backslashes + 1; ++i)
                out[n++] = '\\';
        } else {
            for (size_t i = 0; i < backslashes; ++i)
                out[n++] = '\\';
        }
        out[n++] = *p;
    }
    out[n++] = '"';
    *len = n;
}

/* Copies our stdin into the program's pipe until stdin ends or the program
 * stops reading, then closes the pipe so that the program sees end of input. */
static DWORD WINAPI copy_input(LPVOID unused)
{
    (void)unused;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buf[4096];

    for (;;) {
        DWORD got = 0;
        if (in == NULL || in == INVALID_HANDLE_VALUE || !ReadFile(in, buf, sizeof buf, &got, NULL) || got == 0)
            break;
        DWORD done = 0;
        while (done < got) {
            DWORD put = 0;
            if (!WriteFile(pipe_write, buf + done, got - done, &put, NULL))
                goto out;
            done += put;
        }
    }
out:
    CloseHandle(pipe_write);
    pipe_write = INVALID_HANDLE_VALUE;
    return 0;
}

/* An inheritable copy of one of our standard handles, for the program. */
static HANDLE inheritable(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    HANDLE copy = NULL;
    if (h == NULL || h == INVALID_HANDLE_VALUE)
        return h;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        fail("DuplicateHandle");
    return copy;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: relay PROGRAM [ARGS...]\n");
        return 125;
    }

    size_t cap = 1;
    for (int i = 1; i < argc; ++i)
        cap += 3 * strlen(argv[i]) + 3;
    char* cmdline = malloc(cap);
    if (cmdline == NULL)
        fail("malloc");
    size_t len = 0;
    for (int i = 1; i < argc; ++i)
        append_arg(cmdline, &len, argv[i]);
    cmdline[len] = '\0';

    SECURITY_ATTRIBUTES sa;
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = NULL;
    sa.bInheritHandle = TRUE;
    HANDLE pipe_read = NULL;
    if (!CreatePipe(&pipe_read, &pipe_write, &sa, 0))
        fail("CreatePipe");
    /* Only the read end goes to the program: if it inherited the write end
     * too, it would never see the end of its input. */
    if (!SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0))
        fail("SetHandleInformation");

    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = pipe_read;
    si.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    si.hStdError = inheritable(STD_ERROR_HANDLE);

    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof pi);
    if (!CreateProcessA(NULL, cmdline, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fprintf(stderr, "relay: cannot start %s (error %lu)\n", argv[1], (unsigned long)GetLastError());
        return 125;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pipe_read);
    if (si.hStdOutput != NULL && si.hStdOutput != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdOutput);
    if (si.hStdError != NULL && si.hStdError != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdError);

    HANDLE copier = CreateThread(NULL, 0, copy_input, NULL, 0, NULL);
    if (copier == NULL)
        fail("CreateThread");

    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0)
        fail("WaitForSingleObject");
    DWORD code = 0;
    if (!GetExitCodeProcess(pi.hProcess, &code))
        fail("GetExitCodeProcess");
    /* The copier may still be blocked reading our stdin: ExitProcess ends it. */
    ExitProcess(code);
}
