// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "input.h"

#include <cstddef>
#include <cstring>

#include "platform.h"

namespace {

// Read into a buffer of our own, so that characters already taken from the
// operating system count as pending.
char InBuf[65536];
int InHead = 0, InTail = 0;
bool InEnded = false;

bool fill_input()
{
    if (InEnded)
        return false;
    const int n = platform_read_stdin(InBuf, int(sizeof InBuf));
    if (n <= 0) {
        InEnded = true;
        return false;
    }
    InHead = 0;
    InTail = n;
    return true;
}

// The lines wait end to end in one pool, oldest first; the pool holds a few
// lines of the longest kind, a whole game's "position" among them.
constexpr int DeferredMax = 64;
char DeferredPool[4 * LINE_SIZE];
std::size_t DeferredUsed = 0;
int DeferredCount = 0;

}  // namespace

bool input_pending()
{
    return InHead < InTail || InEnded || platform_input_pending();
}

bool input_exhausted()
{
    return InEnded && InHead == InTail;
}

LineRead read_line(char* line, std::uint64_t* length)
{
    std::uint64_t len = 0;
    char last = '\0';
    for (;;) {
        if (InHead == InTail && !fill_input()) {
            if (len == 0)
                return LineRead::End;
            break;  // the end of input closes the last line
        }
        const char c = InBuf[InHead++];
        if (c == '\n')
            break;
        if (len < std::uint64_t(LINE_SIZE - 1))
            line[len] = c;
        ++len;
        last = c;
    }
    if (last == '\r')
        --len;
    *length = len;
    if (len > std::uint64_t(LINE_SIZE - 1))
        return LineRead::TooLong;
    line[len] = '\0';
    return LineRead::Line;
}

bool defer(const char* line)
{
    const std::size_t size = std::strlen(line) + 1;
    if (DeferredCount == DeferredMax || size > sizeof DeferredPool - DeferredUsed)
        return false;
    std::memcpy(DeferredPool + DeferredUsed, line, size);
    DeferredUsed += size;
    ++DeferredCount;
    return true;
}

bool take_deferred(char* line)
{
    if (!DeferredCount)
        return false;
    const std::size_t size = std::strlen(DeferredPool) + 1;
    std::memcpy(line, DeferredPool, size);
    std::memmove(DeferredPool, DeferredPool + size, DeferredUsed - size);
    DeferredUsed -= size;
    --DeferredCount;
    return true;
}

void input_reset()
{
    InHead = InTail = 0;
    InEnded = false;
    DeferredUsed = 0;
    DeferredCount = 0;
}
