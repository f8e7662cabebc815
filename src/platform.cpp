// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#if defined(_WIN32)
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#elif defined(__wasi__)
#include <wasi/api.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>
#endif

namespace {

// One written zero per page of the smallest size any of our systems maps.
[[maybe_unused]] void write_each_page(void* p, std::size_t bytes)
{
    constexpr std::size_t SmallPageBytes = 4096;
    volatile unsigned char* const bytes_of = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; i += SmallPageBytes)
        bytes_of[i] = 0;
}

}  // namespace

#if defined(_WIN32)

namespace {

// Under wine a Unix pipe (how a Linux GUI or python-chess starts us) is no
// Windows pipe: PeekNamedPipe fails on it (ERROR_BAD_COMMAND), and waiting on
// the handle says nothing either, since it is always signalled.  Where the
// peek fails so (wine's files and null device too), a thread of our own reads
// standard input instead, blocking in ReadFile, and hands each chunk to the
// engine: input is pending once a chunk, or the end of input, waits.  The
// thread touches nothing of the C runtime, so CreateThread is safe for it.
struct StdinReader {
    HANDLE handle = nullptr;
    HANDLE thread = nullptr;
    HANDLE filled = nullptr;  // set by the thread once `ready` is true
    HANDLE taken = nullptr;   // set by the engine once `ready` is false again
    // The chunk chunk[begin, end) waits for the engine; begin == end with
    // `ready` true is the end of input, which stays.  The thread writes the
    // chunk only while `ready` is false, the engine reads it only while it is
    // true.
    std::atomic<bool> ready{false};
    DWORD begin = 0, end = 0;
    char chunk[65536];
};

StdinReader Reader;
bool ReaderRunning = false;  // used by the engine's input thread alone

DWORD WINAPI read_stdin_thread(LPVOID)
{
    for (;;) {
        DWORD got = 0;
        // A failure or zero bytes are the end of input, as for _read.
        if (!ReadFile(Reader.handle, Reader.chunk, sizeof Reader.chunk, &got, nullptr))
            got = 0;
        Reader.begin = 0;
        Reader.end = got;
        Reader.ready.store(true, std::memory_order_release);
        SetEvent(Reader.filled);
        if (!got)
            return 0;
        while (Reader.ready.load(std::memory_order_acquire))
            WaitForSingleObject(Reader.taken, INFINITE);
    }
}

bool start_reader(HANDLE handle)
{
    Reader.handle = handle;
    Reader.filled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Reader.taken = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!Reader.filled || !Reader.taken)
        return false;
    // ReadFile needs little stack: without a size the thread would reserve
    // as much as the search's, which a 32-bit process can ill spare.
    Reader.thread = CreateThread(nullptr, 256 * 1024, read_stdin_thread, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return Reader.thread != nullptr;
}

}  // namespace

int platform_read_stdin(char* buf, int size)
{
    if (!ReaderRunning) {
        const int n = _read(0, buf, unsigned(size));
        return n > 0 ? n : 0;
    }
    while (!Reader.ready.load(std::memory_order_acquire))
        WaitForSingleObject(Reader.filled, INFINITE);
    const DWORD n = std::min(DWORD(size), Reader.end - Reader.begin);
    // At the end of input the thread is about to return: let it, so that the
    // engine never exits with it still alive, which wine may answer by
    // killing the whole process (exit status SIGKILL instead of 0).
    if (!n && Reader.thread) {
        WaitForSingleObject(Reader.thread, 2000);
        CloseHandle(Reader.thread);
        Reader.thread = nullptr;
    }
    std::memcpy(buf, Reader.chunk + Reader.begin, n);
    Reader.begin += n;
    if (n && Reader.begin == Reader.end) {
        Reader.ready.store(false, std::memory_order_release);
        SetEvent(Reader.taken);
    }
    return int(n);
}

bool platform_input_pending()
{
    enum class Kind { Console, Pipe, Thread, Unknown };
    static Kind kind;
    static HANDLE handle;
    static bool initialized = false;
    if (!initialized) {
        initialized = true;
        handle = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode;
        kind = GetConsoleMode(handle, &mode) ? Kind::Console : Kind::Pipe;
    }
    if (kind == Kind::Console)
        return _kbhit() != 0;
    if (kind == Kind::Pipe) {
        DWORD available;
        if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr))
            return available > 0;
        // The writer has gone: the next read sees the end of input.
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return true;
        // No Windows pipe, and no call tells whether a read would wait: from
        // now on our thread reads.  Nothing is being read meanwhile, since
        // the engine asks here from the one thread that reads its input.
        ReaderRunning = start_reader(handle);
        kind = ReaderRunning ? Kind::Thread : Kind::Unknown;
    }
    if (kind == Kind::Thread)
        return Reader.ready.load(std::memory_order_acquire);
    // Without the thread, input counts as pending: a read may then wait.
    return true;
}

void platform_init_streams()
{
    _setmode(0, _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

namespace {

// Large pages need the "lock pages in memory" right, which an account holds
// only when its administrator grants it; asked for once.
bool may_lock_pages()
{
    static const bool granted = [] {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return false;
        TOKEN_PRIVILEGES wanted = {};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges succeeds even when it grants nothing; only the
        // last error tells.
        const bool ok = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &wanted.Privileges[0].Luid)
            && AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr)
            && GetLastError() == ERROR_SUCCESS;
        CloseHandle(token);
        return ok;
    }();
    return granted;
}

void* alloc_large_pages(std::size_t bytes)
{
    const std::size_t unit = GetLargePageMinimum();
    if (!unit || bytes < unit || !may_lock_pages())
        return nullptr;
    const std::size_t size = (bytes + unit - 1) / unit * unit;
    if (size < bytes)
        return nullptr;
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
}

}  // namespace

// Both kinds of block come zeroed from VirtualAlloc and go back the same way.
void* platform_alloc_table(std::size_t bytes)
{
    if (void* p = alloc_large_pages(bytes))
        return p;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void platform_free_table(void* table, std::size_t)
{
    if (table)
        VirtualFree(table, 0, MEM_RELEASE);
}

void platform_map_pages(void* p, std::size_t bytes)
{
    write_each_page(p, bytes);
}

void platform_prefer_large_pages(void*, std::size_t) {}

#elif defined(__wasi__)

// WASI reads block and cannot say whether one would, so the host (a page's
// worker, or the Node.js runner) keeps standard input and lends the module two
// functions of its own: a read that waits for at least one byte (0 at the end
// of input), and the test for waiting bytes that the search makes every 512
// nodes.
extern "C" {
__attribute__((import_module("pellark"), import_name("read_input"))) int host_read_input(char* buf, int size);
__attribute__((import_module("pellark"), import_name("input_pending"))) int host_input_pending();
}

int platform_read_stdin(char* buf, int size)
{
    const int n = host_read_input(buf, size);
    return n > 0 ? n : 0;
}

bool platform_input_pending()
{
    return host_input_pending() != 0;
}

void platform_init_streams()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// The linear memory only grows and has no pages of any other size: the
// allocator's blocks are all there is.
void* platform_alloc_table(std::size_t bytes)
{
    return std::calloc(1, bytes);
}

void platform_free_table(void* table, std::size_t)
{
    std::free(table);
}

// The linear memory has no mapping to make.
void platform_map_pages(void*, std::size_t) {}

void platform_prefer_large_pages(void*, std::size_t) {}

#else

int platform_read_stdin(char* buf, int size)
{
    for (;;) {
        const ssize_t n = read(0, buf, std::size_t(size));
        if (n > 0)
            return int(n);
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return 0;
    }
}

bool platform_input_pending()
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(0, &readable);
    timeval zero = {0, 0};
    return select(1, &readable, nullptr, nullptr, &zero) > 0;
}

void platform_init_streams()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

namespace {

// Blocks of at least one large page take whole large pages, so the mapping
// can use them; smaller ones whole ordinary pages.
std::size_t mapped_size(std::size_t bytes)
{
    const std::size_t unit = bytes >= LargePageBytes ? LargePageBytes : std::size_t(sysconf(_SC_PAGESIZE));
    return (bytes + unit - 1) / unit * unit;
}

}  // namespace

void* platform_alloc_table(std::size_t bytes)
{
    const std::size_t size = mapped_size(bytes);
    if (size < bytes)
        return nullptr;
    if (size < LargePageBytes) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // Map one large page more than needed and give back the unaligned ends.
    if (size + LargePageBytes < size)
        return nullptr;
    void* p = mmap(nullptr, size + LargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = std::uintptr_t(p), aligned = (start + LargePageBytes - 1) & ~std::uintptr_t(LargePageBytes - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + size), start + LargePageBytes - aligned);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void platform_free_table(void* table, std::size_t bytes)
{
    if (table)
        munmap(table, mapped_size(bytes));
}

// A write to each page maps it.  Linux's MADV_POPULATE_WRITE does the same in
// one call, but no faster with one thread and slower with several, which
// then wait for each other in the kernel (4096 MiB with 3 threads: 254 ms
// against 175).
void platform_map_pages(void* p, std::size_t bytes)
{
    write_each_page(p, bytes);
}

void platform_prefer_large_pages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

#endif

std::uint64_t process_clock()
{
#if defined(__wasi__)
    // The host's process clock, read directly: the C library offers clock()
    // only through an emulation library.  In clock() ticks (microseconds).
    __wasi_timestamp_t ns = 0;
    if (__wasi_clock_time_get(__WASI_CLOCKID_PROCESS_CPUTIME_ID, 1000, &ns) != 0)
        ns = 0;
    return std::uint64_t(ns / (1000000000 / CLOCKS_PER_SEC));
#else
    return std::uint64_t(std::clock());
#endif
}

static std::uint64_t process_elapsed_ticks(std::uint64_t start)
{
    constexpr std::uint64_t mask = sizeof(std::clock_t) >= 8 ? ~0ull : (1ull << (8 * sizeof(std::clock_t))) - 1;
    return (process_clock() - start) & mask;
}

std::int64_t process_elapsed_ms(std::uint64_t start)
{
    return std::int64_t(process_elapsed_ticks(start) * 1000 / CLOCKS_PER_SEC);
}

float process_elapsed_seconds(std::uint64_t start)
{
    return float(process_elapsed_ticks(start)) / float(CLOCKS_PER_SEC);
}

std::int64_t wall_time_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Threads.  Windows has its own threads and condition variables (the C++
// library of its programs here comes without std::thread); a WebAssembly
// module has its one thread; elsewhere POSIX threads, whose stack size can be
// chosen.

#if defined(_WIN32)

namespace {

struct ThreadStart {
    void (*run)(void*);
    void* arg;
};

DWORD WINAPI thread_entry(LPVOID p)
{
    const ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.run(start.arg);
    return 0;
}

struct Monitor {
    SRWLOCK lock;
    CONDITION_VARIABLE cond;
};

}  // namespace

bool platform_thread_start(PlatformThread* thread, void (*run)(void*), void* arg, std::size_t stack_bytes)
{
    ThreadStart* start = new (std::nothrow) ThreadStart{run, arg};
    if (!start)
        return false;
    HANDLE h = CreateThread(nullptr, stack_bytes, thread_entry, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!h) {
        delete start;
        return false;
    }
    thread->handle = reinterpret_cast<std::uintptr_t>(h);
    return true;
}

void platform_thread_join(PlatformThread* thread)
{
    HANDLE h = reinterpret_cast<HANDLE>(thread->handle);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

#elif defined(__wasi__)

// No helper ever starts, so nobody waits on the monitor nor notifies it.
bool platform_thread_start(PlatformThread*, void (*)(void*), void*, std::size_t)
{
    return false;
}

void platform_thread_join(PlatformThread*) {}

void platform_monitor_init(PlatformMonitor*) {}
void platform_monitor_lock(PlatformMonitor*) {}
void platform_monitor_unlock(PlatformMonitor*) {}
void platform_monitor_wait(PlatformMonitor*) {}
void platform_monitor_notify_all(PlatformMonitor*) {}

#else

namespace {

struct ThreadStart {
    void (*run)(void*);
    void* arg;
};

void* thread_entry(void* p)
{
    const ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.run(start.arg);
    return nullptr;
}

struct Monitor {
    pthread_mutex_t lock;
    pthread_cond_t cond;
};

}  // namespace

bool platform_thread_start(PlatformThread* thread, void (*run)(void*), void* arg, std::size_t stack_bytes)
{
    ThreadStart* start = new (std::nothrow) ThreadStart{run, arg};
    if (!start)
        return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t id;
    const int error = pthread_create(&id, &attr, thread_entry, start);
    pthread_attr_destroy(&attr);
    if (error) {
        delete start;
        return false;
    }
    static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits its handle");
    thread->handle = std::uintptr_t(id);
    return true;
}

void platform_thread_join(PlatformThread* thread)
{
    pthread_join(pthread_t(thread->handle), nullptr);
}

#endif

#if !defined(__wasi__)

static_assert(sizeof(Monitor) <= sizeof(PlatformMonitor::storage) && alignof(Monitor) <= 16, "the monitor fits");

static Monitor* monitor_of(PlatformMonitor* m)
{
    return reinterpret_cast<Monitor*>(m->storage);
}

void platform_monitor_init(PlatformMonitor* m)
{
    Monitor* mon = new (m->storage) Monitor;
#if defined(_WIN32)
    InitializeSRWLock(&mon->lock);
    InitializeConditionVariable(&mon->cond);
#else
    pthread_mutex_init(&mon->lock, nullptr);
    pthread_cond_init(&mon->cond, nullptr);
#endif
}

void platform_monitor_lock(PlatformMonitor* m)
{
#if defined(_WIN32)
    AcquireSRWLockExclusive(&monitor_of(m)->lock);
#else
    pthread_mutex_lock(&monitor_of(m)->lock);
#endif
}

void platform_monitor_unlock(PlatformMonitor* m)
{
#if defined(_WIN32)
    ReleaseSRWLockExclusive(&monitor_of(m)->lock);
#else
    pthread_mutex_unlock(&monitor_of(m)->lock);
#endif
}

void platform_monitor_wait(PlatformMonitor* m)
{
    Monitor* mon = monitor_of(m);
#if defined(_WIN32)
    SleepConditionVariableSRW(&mon->cond, &mon->lock, INFINITE, 0);
#else
    pthread_cond_wait(&mon->cond, &mon->lock);
#endif
}

void platform_monitor_notify_all(PlatformMonitor* m)
{
#if defined(_WIN32)
    WakeAllConditionVariable(&monitor_of(m)->cond);
#else
    pthread_cond_broadcast(&monitor_of(m)->cond);
#endif
}

#endif
