// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "threads.h"

#include <cstring>
#include <new>

#include "eval.h"
#include "platform.h"
#include "search.h"

namespace {

// A helper's stack: the deepest search holds a move list at each of its
// MAX_PLY plies, about half a megabyte with the rest of its frames, and this
// is eight times that, so that a 32-bit process (2 GiB of addresses under
// Windows) can still start a hundred helpers and more.
constexpr std::size_t HelperStackBytes = std::size_t(4) << 20;
static_assert(MAX_PLY * (sizeof(MoveSortList) + 512) * 8 <= HelperStackBytes, "the deepest search fits eight times over");

struct Helper {
    SearchThread t;
    Board board;  // the root position, copied at each search
    int id;       // 1, 2, ...: the helper's share of a job and its depths
    PlatformThread thread;
    std::uint64_t searches_seen;  // the last search it took part in
    bool exit_requested;
};

struct Pool {
    PlatformMonitor monitor;  // guards the fields below
    std::uint64_t search_number;  // of searches and other jobs
    int depth;
    // A job that is no search: `share_job` over the range, in equal shares by
    // thread number (the main thread takes share 0).
    RangeJob share_job;
    unsigned char* share_begin;
    std::size_t share_size;
    std::size_t share_bytes;
    int joined;    // helpers called to the current job
    int taken;     // of which this many have begun it
    int finished;  // and this many are done with it
    // A search's job closes when the main thread stops: a helper the
    // scheduler has not run by then stays out, so that the answer does not
    // wait for its turn on a loaded machine.
    bool open;

    // The root of the current search, set before the helpers are called and
    // left alone until they are done: each copies it for itself.
    const Board* root;

    // One slot more than helpers can be, so that no array is empty.
    Helper* helpers[MaxThreads];
    SearchThread* searching[MaxThreads];
    int helper_count;
};

Pool P;
bool PoolReady = false;
SearchThread MainThread;
SearchReport MainReport;
// The position searched, as the helpers copy it: the main thread's own board
// changes as soon as its search begins.
Board RootBoard;

// Helper i leaves out the depths d for which (d + SkipPhase[i]) / SkipSize[i]
// is odd, each by its own pattern, so that the threads spread over several
// depths at once and fill the shared table with results the others can use.
constexpr int SkipPatterns = 20;
constexpr int SkipSize[SkipPatterns] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SkipPhase[SkipPatterns] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

void pool_init()
{
    if (PoolReady)
        return;
    platform_monitor_init(&P.monitor);
    MainThread.report = &MainReport;
    MainThread.skip_size = 0;
    MainThread.caches = MainEvalCaches;
    PoolReady = true;
}

void do_share(RangeJob job, unsigned char* begin, std::size_t bytes, std::size_t share, int part)
{
    const std::size_t from = share * std::size_t(part);
    if (from < bytes)
        job(begin + from, from + share < bytes ? share : bytes - from);
}

// Wakes the first `joined` helpers for the job set up in P, under the lock.
void start_job(int joined)
{
    P.joined = joined;
    P.taken = 0;
    P.finished = 0;
    P.open = true;
    ++P.search_number;
    platform_monitor_notify_all(&P.monitor);
}

// Waits until every helper called has done its share of the job.
void wait_for_all_helpers()
{
    platform_monitor_lock(&P.monitor);
    while (P.finished < P.joined)
        platform_monitor_wait(&P.monitor);
    P.open = false;
    platform_monitor_unlock(&P.monitor);
}

// Closes the job and waits for the helpers that began it.
void close_job()
{
    platform_monitor_lock(&P.monitor);
    P.open = false;
    while (P.finished < P.taken)
        platform_monitor_wait(&P.monitor);
    platform_monitor_unlock(&P.monitor);
}

bool job_waiting_for(const Helper* h)
{
    return P.open && h->searches_seen != P.search_number && h->id <= P.joined;
}

void helper_main(void* arg)
{
    Helper* h = static_cast<Helper*>(arg);
    platform_monitor_lock(&P.monitor);
    for (;;) {
        while (!h->exit_requested && !job_waiting_for(h))
            platform_monitor_wait(&P.monitor);
        if (h->exit_requested)
            break;
        h->searches_seen = P.search_number;
        ++P.taken;
        const int depth = P.depth;
        const RangeJob share_job = P.share_job;
        unsigned char* const share_begin = P.share_begin;
        const std::size_t share_size = P.share_size, share_bytes = P.share_bytes;
        platform_monitor_unlock(&P.monitor);
        if (share_job)
            do_share(share_job, share_begin, share_bytes, share_size, h->id);
        else {
            board_copy(&h->board, P.root);
            id_loop(&h->t, depth);
        }
        platform_monitor_lock(&P.monitor);
        if (++P.finished == P.taken)
            platform_monitor_notify_all(&P.monitor);
    }
    platform_monitor_unlock(&P.monitor);
}

Helper* helper_new(int id)
{
    Helper* h = new (std::nothrow) Helper;
    if (!h)
        return nullptr;
    h->t.caches = eval_caches_new();
    if (!h->t.caches) {
        delete h;
        return nullptr;
    }
    h->t.B = &h->board;
    h->t.report = nullptr;
    h->t.skip_size = SkipSize[(id - 1) % SkipPatterns];
    h->t.skip_phase = SkipPhase[(id - 1) % SkipPatterns];
    h->t.last = {0, 0, NoMove};
    h->id = id;
    h->t.nodes = 0;
    h->t.nodes_published.store(0, std::memory_order_relaxed);
    h->board.initialized = false;
    h->searches_seen = P.search_number;
    h->exit_requested = false;
    if (!platform_thread_start(&h->thread, helper_main, h, HelperStackBytes)) {
        eval_caches_delete(h->t.caches);
        delete h;
        return nullptr;
    }
    return h;
}

// Ends the helpers from index `keep` on; they are idle, waiting for a search.
void helpers_end(int keep)
{
    if (keep >= P.helper_count)
        return;
    platform_monitor_lock(&P.monitor);
    for (int i = keep; i < P.helper_count; ++i)
        P.helpers[i]->exit_requested = true;
    platform_monitor_notify_all(&P.monitor);
    platform_monitor_unlock(&P.monitor);
    for (int i = keep; i < P.helper_count; ++i) {
        platform_thread_join(&P.helpers[i]->thread);
        eval_caches_delete(P.helpers[i]->t.caches);
        delete P.helpers[i];
    }
    P.helper_count = keep;
}

}  // namespace

bool threads_set(int count)
{
    pool_init();
    count = count < 1 ? 1 : count > MaxThreads ? MaxThreads : count;
    const int helpers = count - 1;
    if (helpers < P.helper_count) {
        helpers_end(helpers);
        return true;
    }
    const int before = P.helper_count;
    while (P.helper_count < helpers) {
        Helper* h = helper_new(P.helper_count + 1);
        if (!h) {
            helpers_end(before);
            return false;
        }
        P.helpers[P.helper_count++] = h;
    }
    return true;
}

int threads_count()
{
    return P.helper_count + 1;
}

SearchResult threads_search(Board* B, const SearchLimits& limits, void (*poll_input)(), int threads)
{
    pool_init();
    const int joined = threads - 1 < P.helper_count ? (threads > 1 ? threads - 1 : 0) : P.helper_count;
    MainThread.B = B;
    MainReport.lines = limits.lines < 1 ? 1 : limits.lines > MaxLines ? MaxLines : limits.lines;
    MainReport.excluded_count = 0;
    MainReport.shown = limits.shown;
    MainReport.line_count = 0;
    // A helper the job closes on before it starts keeps these.
    for (int i = 0; i < joined; ++i) {
        Helper* h = P.helpers[i];
        h->t.nodes = 0;
        h->t.nodes_published.store(0, std::memory_order_relaxed);
        h->t.last = {0, 0, NoMove};
        P.searching[i] = &h->t;
    }
    MainReport.poll_input = poll_input;
    search_start(limits.time_limit, limits.node_limit, P.searching, joined);
    if (joined) {
        board_copy(&RootBoard, B);
        platform_monitor_lock(&P.monitor);
        P.depth = limits.depth;
        P.root = &RootBoard;
        P.share_job = nullptr;
        start_job(joined);
        platform_monitor_unlock(&P.monitor);
    }
    id_loop(&MainThread, limits.depth);
    if (joined) {
        search_stop();
        close_job();
    }

    Iteration last[MaxThreads];
    last[0] = MainThread.last;
    for (int i = 0; i < joined; ++i)
        last[i + 1] = P.helpers[i]->t.last;
    SearchResult r;
    r.best = last[threads_choose(last, joined + 1)].best;
    r.nodes = search_nodes(&MainThread, true);
    r.line_count = MainReport.line_count;
    for (int i = 0; i < r.line_count; ++i) {
        r.line_moves[i] = MainReport.line_moves[i];
        r.line_scores[i] = MainReport.line_scores[i];
    }
    return r;
}

int threads_choose(const Iteration*, int)
{
    return 0;
}

void threads_share(void* p, std::size_t bytes, RangeJob job)
{
    pool_init();
    const int parts = P.helper_count + 1;
    // Shares of whole 2 MiB pages, so that no two threads fault one page.
    std::size_t share = (bytes / std::size_t(parts) + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
    if (parts == 1 || share == 0 || share >= bytes) {
        job(p, bytes);
        return;
    }
    platform_monitor_lock(&P.monitor);
    P.share_job = job;
    P.share_begin = static_cast<unsigned char*>(p);
    P.share_size = share;
    P.share_bytes = bytes;
    start_job(P.helper_count);
    platform_monitor_unlock(&P.monitor);
    do_share(job, static_cast<unsigned char*>(p), bytes, share, 0);
    wait_for_all_helpers();
}

void threads_map_pages(void* p, std::size_t bytes)
{
    threads_share(p, bytes, platform_map_pages);
}

void threads_free()
{
    if (PoolReady)
        helpers_end(0);
}
