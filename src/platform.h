// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
// Everything that differs between Linux, ARM Linux, Windows and WebAssembly:
// reading standard input into our own buffer, the pending-input test, the
// clocks, the threads, the largest table and the size of a transposition-table
// slot.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
constexpr std::size_t TTSlotBytes = 24;
#else
constexpr std::size_t TTSlotBytes = 16;
#endif

// The most search threads and the largest "Hash" in MiB: the largest table
// the platform can hand out, the table being a power of two of slots.  A
// WebAssembly module has one thread, and a linear memory of 4 GiB at most, in
// which the allocator can hand out no block of 2 GiB: the table stays at
// 1 GiB.  A 32-bit program's 2 to 4 GiB of address space (3 GiB on ARM Linux,
// 4 GiB for a large-address-aware Windows program on 64-bit Windows) holds
// one block of 1 GiB (1.5 GiB of Windows' wider slots) beside the old table
// while it is resized, never a 2 GiB (3 GiB) one beside it.
#if defined(__wasi__)
constexpr int PlatformMaxThreads = 1;
constexpr int PlatformMaxHashMiB = 2047;
#else
constexpr int PlatformMaxThreads = 256;
constexpr int PlatformMaxHashMiB = sizeof(void*) >= 8 ? 8192 : 2047;
#endif

// 64-bit integer arithmetic takes one instruction: on 64-bit processors, and
// in WebAssembly, whose pointers are 32 bits wide but whose integers are not.
#if defined(__wasm__)
constexpr bool Native64BitWords = true;
#else
constexpr bool Native64BitWords = sizeof(void*) >= 8;
#endif

// The unit in which the processors these programs run on move memory between
// their cores' caches.  What a search thread writes at every node (its board,
// its stack, its counts) is kept on lines of its own, and so is what every
// thread reads at every node (the table's header, the stop flag): one line
// holding both would be pulled from every other core's cache at each write,
// and the helpers would search at two thirds of their speed.
constexpr std::size_t CacheLineBytes = 64;

// The deepest search must fit the stack: a WebAssembly module's one stack is
// fixed when it is linked (PELLARK_STACK_BYTES, cmake/wasm32-wasi.cmake);
// elsewhere the system's main stack and the helpers' own are far larger.
#if defined(PELLARK_STACK_BYTES)
constexpr std::size_t PlatformStackBytes = PELLARK_STACK_BYTES;
#elif defined(__wasm__)
#error "a WebAssembly build needs its stack size (PELLARK_STACK_BYTES)"
#else
constexpr std::size_t PlatformStackBytes = std::size_t(8) << 20;
#endif

// Index of the lowest set bit of a non-zero 64-bit word.  A 32-bit processor
// has no 64-bit scan and the compiler would call a library routine for it, so
// there the two halves are scanned with the 32-bit instruction.  The builtins
// leave a zero word undefined, which spares the test for it that
// std::countr_zero adds where the processor's scan leaves zero undefined.
inline int lowest_bit_index(std::uint64_t b)
{
    if constexpr (Native64BitWords)
        return __builtin_ctzll(b);
    const std::uint32_t low = std::uint32_t(b);
    return low ? __builtin_ctz(low) : 32 + __builtin_ctz(std::uint32_t(b >> 32));
}

// The evaluation counts bits in sets of squares; x86 processors since 2008
// count them in one instruction, which the baseline instruction set lacks.
// There the counting code is compiled twice, once for that instruction
// (POPCOUNT_TARGET), and pick_for_processor chooses the copy once at start.
// processor_counts_bits says whether the copies built for the counting
// instruction can run here.
#if defined(__x86_64__) || defined(__i386__)
#define POPCOUNT_TARGET __attribute__((target("popcnt")))
constexpr bool PopcountDispatch = true;
inline bool processor_counts_bits()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt");
}
#else
#define POPCOUNT_TARGET
constexpr bool PopcountDispatch = false;
inline bool processor_counts_bits() { return false; }
#endif

// Code that is compiled into each copy rather than called from it.
#define ALWAYS_INLINE __attribute__((always_inline)) inline
// Rare code kept out of the hot function that calls it, so that the common
// path stays as small as it was.
#define OUT_OF_LINE __attribute__((noinline, cold))
// A function of one module to be compiled into its callers in others, where
// the whole program is optimised at once (Clang's link-time optimisation,
// which the release programs use); elsewhere an ordinary function.
#if defined(__clang__)
#define INLINE_ACROSS_MODULES __attribute__((always_inline))
#else
#define INLINE_ACROSS_MODULES
#endif

// `counting` where the processor has the counting instruction, else `baseline`.
template <typename Fn>
Fn pick_for_processor(Fn counting, Fn baseline)
{
    return processor_counts_bits() ? counting : baseline;
}

// Asks for the cache line holding p, to be read soon; no effect on results.
inline void prefetch(const void* p)
{
    __builtin_prefetch(p);
}

// Zeroed memory for a large table, or nullptr.  Where the system offers large
// pages the block is aligned to them and asks for them: a table probe then
// rarely misses the address-translation cache as well as the data cache.
void* platform_alloc_table(std::size_t bytes);
void platform_free_table(void* table, std::size_t bytes);
// Has the system map every page of [p, p + bytes), a still zero range of such
// a block, now instead of at its first use; the range stays zero.  The system
// zeroes a page when it maps it, so this is all a fresh table needs: writing
// its zeros again would cost as much once more, and far more where the
// writes wait for the pages behind them.
void platform_map_pages(void* p, std::size_t bytes);

constexpr std::size_t LargePageBytes = std::size_t(2) << 20;

// Asks that the untouched, LargePageBytes-aligned range [p, p + bytes) be
// backed by large pages where the system offers them; no effect elsewhere.
void platform_prefer_large_pages(void* p, std::size_t bytes);

// Static storage for tables read at random: the LargePageBytes-aligned window
// of `space` (twice LargePageBytes, never touched outside the window), asked
// to be backed by one large page, so that every lookup in it shares one
// address translation.
struct LargePageSpace {
    unsigned char bytes[2 * LargePageBytes];
};
inline void* large_page_window(LargePageSpace* space)
{
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(space->bytes);
    void* window = space->bytes + ((LargePageBytes - start % LargePageBytes) % LargePageBytes);
    platform_prefer_large_pages(window, LargePageBytes);
    return window;
}

// Reads up to `size` bytes of standard input; 0 at end of input or on error.
int platform_read_stdin(char* buf, int size);

// True when the operating system holds unread standard input (or cannot tell).
bool platform_input_pending();

// Puts the standard streams in the mode the engine expects (unbuffered output,
// untranslated input).
void platform_init_streams();

// The process clock of the C runtime; elapsed times are taken modulo the width
// of clock_t, so a wrap between two readings (32 bits of microseconds on ARM
// Linux) is harmless.
std::uint64_t process_clock();
std::int64_t process_elapsed_ms(std::uint64_t start);
float process_elapsed_seconds(std::uint64_t start);

// Monotonic wall clock in milliseconds.
std::int64_t wall_time_ms();

// Threads of the search.  A thread runs `run(arg)` on a stack of
// `stack_bytes` and ends when it returns; false when none can be started.
struct PlatformThread {
    std::uintptr_t handle;
};
bool platform_thread_start(PlatformThread* thread, void (*run)(void*), void* arg, std::size_t stack_bytes);
void platform_thread_join(PlatformThread* thread);

// A lock with one condition that its holder can wait on, for threads that
// sleep between searches.  The storage fits either system's pair.
struct PlatformMonitor {
    alignas(16) unsigned char storage[128];
};
void platform_monitor_init(PlatformMonitor* m);
void platform_monitor_lock(PlatformMonitor* m);
void platform_monitor_unlock(PlatformMonitor* m);
// Waits, the lock held, until another thread notifies; may wake without.
void platform_monitor_wait(PlatformMonitor* m);
void platform_monitor_notify_all(PlatformMonitor* m);
