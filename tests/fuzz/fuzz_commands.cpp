// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer harness: one input is the whole standard input of one engine
// session.  The bytes go into an in-memory file that takes the place of file
// descriptor 0 (the pipe a GUI would use: the engine reads fd 0 itself) while
// the command loop runs; then fd 0 is restored and the engine's state is reset
// for the next input: front end, options, Verbose and the table, which starts
// at StartHash MiB instead of the default size (a fresh table of the default
// size costs each input tens of milliseconds of page faults).  That table is
// allocated once and only cleared between inputs: the sanitizer's allocator
// hands out fresh pages for every new block, and faulting in even 1 MiB of
// them took a sixth of the time of an average input.
//
// Build (see scripts/fuzz.sh):
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined \
//       -fno-sanitize-recover=all -Isrc src/<all but main>.cpp tests/fuzz/fuzz_commands.cpp
//
// Work limits.  Input from a file is always pending, so a search polls it at
// every check (every 512 nodes), runs the lines it finds and stops at the end
// of input: "go" stays short whatever its limits.  Two commands do not poll
// input and could make one input run for minutes, so before an input is fed
// its lines are rewritten, in place and to the same length (so the lines the
// engine refuses as too long stay the same):
//   - "perft": a line with a number above MaxPerftDepth becomes
//     "perft <MaxPerftDepth>"; after DeepPerftBudget such lines the depth is
//     MaxPerftDepth - 1.
//   - "setoption ... Hash ...": a line with a number above MaxHashMiB asks for
//     MaxHashMiB instead; once the lines of one input have asked for
//     HashBudgetMiB in total, further ones ask for 1.  A line too short to hold
//     the rewritten text becomes "isready".  (A new table costs page faults
//     for every MiB, tens of milliseconds for 64 MiB under the sanitizers; an
//     input alternating two sizes would otherwise spend seconds on them, and
//     with 16 MiB tables allocating them still took a tenth of a campaign.)
// Lines are told apart the way the engine reads them: at a newline; a line of
// more than LINE_SIZE - 1 characters (a CR before its newline not counted) is
// refused whole, so it is left alone; a CR before the newline and everything
// from a NUL byte on are not part of the command.  The tests are deliberately looser than the engine's own
// parsing (any number anywhere on the line counts), so that a change in how
// the engine reads these lines cannot slip a slow input through.
//
// To look into one input: FUZZ_SHOW_INPUT=1 writes the rewritten input to
// stderr, FUZZ_SHOW_OUTPUT=1 keeps the engine's output on stdout.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "search.h"
#include "tt.h"
#include "uci.h"
#include "uci_option.h"

namespace {

constexpr int MaxPerftDepth = 3;
constexpr int DeepPerftBudget = 16;
constexpr int MaxHashMiB = 4;
constexpr int HashBudgetMiB = 16;
constexpr const char* StartHash = "1";
constexpr std::uint64_t StartHashBytes = std::uint64_t(1) << 20;

int SavedStdin = -1;
bool ShowInput = false;

struct Budget {
    int deep_perfts = 0;
    int hash_mib = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a word read as an optional sign and digits, saturated far above
// any limit here; false when the word does not start that way.
bool word_number(std::string_view word, long* value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    if (i >= word.size() || !is_digit(word[i]))
        return false;
    long v = 0;
    for (; i < word.size() && is_digit(word[i]); ++i)
        v = v > 100000000 ? v : v * 10 + (word[i] - '0');
    *value = negative ? -v : v;
    return true;
}

// The largest number among the words of `text` after its first one; false when
// there is none.
bool largest_number(std::string_view text, long* largest)
{
    bool found = false, first = true;
    std::size_t i = 0;
    while (i < text.size()) {
        // Words are separated by spaces; tabs and the like are treated alike
        // here so that no reading of the line is missed.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t begin = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (begin == i)
            break;
        long v;
        if (!first && word_number(text.substr(begin, i - begin), &v) && (!found || v > *largest)) {
            *largest = v;
            found = true;
        }
        first = false;
    }
    return found;
}

std::string_view first_word(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ')
        ++j;
    return text.substr(i, j - i);
}

bool contains_hash(std::string_view text)
{
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
        const char* p = text.data() + i;
        if ((p[0] | 0x20) == 'h' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 's' && (p[3] | 0x20) == 'h')
            return true;
    }
    return false;
}

// Overwrites the `len` bytes at `line` with `head`, spaces and `tail`.
bool rewrite(char* line, std::size_t len, const std::string& head, const std::string& tail)
{
    if (head.size() + tail.size() > len)
        return false;
    std::memset(line, ' ', len);
    std::memcpy(line, head.data(), head.size());
    std::memcpy(line + len - tail.size(), tail.data(), tail.size());
    return true;
}

void neutralize(char* line, std::size_t len)
{
    rewrite(line, len, "isready", "");
}

void limit_line(char* line, std::size_t len, bool newline, Budget* budget)
{
    std::size_t used = len;
    if (newline && used > 0 && line[used - 1] == '\r')
        --used;
    const std::string_view text(line, strnlen(line, used));
    const std::string_view cmd = first_word(text);
    long n;

    if (cmd == "perft" && largest_number(text, &n)) {
        int depth = MaxPerftDepth;
        if (n >= MaxPerftDepth && budget->deep_perfts++ >= DeepPerftBudget)
            depth = MaxPerftDepth - 1;
        if (n > depth)
            rewrite(line, len, "perft " + std::to_string(depth), "");  // never longer than the line it replaces
        return;
    }
    if (cmd == "setoption" && contains_hash(text) && largest_number(text, &n)) {
        long mib = n > MaxHashMiB ? MaxHashMiB : n;
        if (mib > 1) {
            if (budget->hash_mib + mib > HashBudgetMiB)
                mib = 1;
            budget->hash_mib += int(mib);
        }
        if (mib != n && !rewrite(line, len, "setoption", " name Hash value " + std::to_string(mib)))
            neutralize(line, len);
    }
}

std::string limit_work(const std::uint8_t* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    Budget budget;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t len = 0;
        while (pos + len < size && input[pos + len] != '\n')
            ++len;
        const bool newline = pos + len < size;
        const std::size_t counted = len && input[pos + len - 1] == '\r' ? len - 1 : len;
        if (counted <= std::size_t(LINE_SIZE - 1))
            limit_line(&input[pos], len, newline, &budget);
        pos += len + (newline ? 1 : 0);
    }
    return input;
}

// A file holding `text`, positioned at its start.
int input_file(const std::string& text)
{
    int fd = memfd_create("fuzz-stdin", 0);
    if (fd < 0) {
        std::FILE* f = std::tmpfile();
        if (!f) {
            std::perror("fuzz_commands: no temporary file");
            std::abort();
        }
        fd = dup(fileno(f));
        std::fclose(f);
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            std::perror("fuzz_commands: writing the input");
            std::abort();
        }
        done += std::size_t(n);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        std::perror("fuzz_commands: lseek");
        std::abort();
    }
    return fd;
}

// The state of a freshly started engine, but for the table size (see the top
// of this file; an input can still ask for up to MaxHashMiB).
void reset_engine()
{
    frontend_reset();
    option_set_defaults();
    option_set("Hash", StartHash);
    verbose = true;
    // An input that resized the table gets it back at the start size, empty,
    // as a fresh engine's first "go" would make it.
    tt_alloc(StartHashBytes);
    tt_clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tables_init();  // each table once, behind its flag
    option_set_defaults();
    ShowInput = std::getenv("FUZZ_SHOW_INPUT") != nullptr;
    if (!std::getenv("FUZZ_SHOW_OUTPUT") && !std::freopen("/dev/null", "w", stdout)) {
        std::perror("fuzz_commands: /dev/null");
        std::abort();
    }
    SavedStdin = dup(0);
    if (SavedStdin < 0) {
        // No standard input at all: keep a descriptor to put back anyway.
        SavedStdin = open("/dev/null", O_RDONLY);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = limit_work(data, size);
    if (ShowInput) {
        std::fwrite(input.data(), 1, input.size(), stderr);
        std::fflush(stderr);
    }
    const int fd = input_file(input);
    if (dup2(fd, 0) < 0) {
        std::perror("fuzz_commands: dup2");
        std::abort();
    }
    close(fd);

    reset_engine();
    command_loop();
    std::fflush(stdout);

    dup2(SavedStdin, 0);
    // Leave nothing allocated between inputs but the start-size table, so that
    // each one's allocations balance and a leak shows as one.
    tt_alloc(StartHashBytes);
    option_free_all();
    return 0;
}
