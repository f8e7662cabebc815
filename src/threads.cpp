// SPDX-License-Identifier: GPL-3.0-or-later
#include "threads.h"

#include <cstring>
#include <new>

#include "eval.h"
#include "platform.h"
#include "search.h"

namespace {

// A helper's thread searches this deep at most: a stack for the recursion of
// a full-depth search with its move lists, and room to spare.
constexpr std::size_t HelperStackBytes = std::size_t(16) << 20;

struct Helper {
    SearchThread t;
    Board board;  // the root position, copied at each search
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

    // One slot more than helpers can be, so that no array is empty.
    Helper* helpers[MaxThreads];
    SearchThread* searching[MaxThreads];
    int helper_count;
};

Pool P;
bool PoolReady = false;
SearchThread MainThread;

void pool_init()
{
    if (PoolReady)
        return;
    platform_monitor_init(&P.monitor);
    MainThread.is_main = true;
    MainThread.id = 0;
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
    return P.open && h->searches_seen != P.search_number && h->t.id <= P.joined;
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
            do_share(share_job, share_begin, share_bytes, share_size, h->t.id);
        else
            id_loop(&h->t, depth);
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
    h->t.is_main = false;
    h->t.id = id;
    h->t.lines = 1;
    h->t.shown = 0;
    h->t.excluded_count = 0;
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

move threads_search(Board* B, const SearchLimits& limits, void (*poll_input)(), int threads)
{
    pool_init();
    const int joined = threads - 1 < P.helper_count ? (threads > 1 ? threads - 1 : 0) : P.helper_count;
    search_start(limits.time_limit, limits.node_limit, poll_input);
    MainThread.B = B;
    MainThread.lines = limits.lines < 1 ? 1 : limits.lines > MaxLines ? MaxLines : limits.lines;
    MainThread.excluded_count = 0;
    MainThread.shown = limits.shown;
    MainThread.line_count = 0;
    for (int i = 0; i < joined; ++i) {
        Helper* h = P.helpers[i];
        board_copy(&h->board, B);
        h->t.nodes = 0;
        h->t.nodes_published.store(0, std::memory_order_relaxed);
        P.searching[i] = &h->t;
    }
    Search.helpers = P.searching;
    Search.helper_count = joined;
    if (joined) {
        platform_monitor_lock(&P.monitor);
        P.depth = limits.depth;
        P.share_job = nullptr;
        start_job(joined);
        platform_monitor_unlock(&P.monitor);
    }
    const move m = id_loop(&MainThread, limits.depth);
    if (joined) {
        Search.stop.store(true, std::memory_order_relaxed);
        close_job();
    }
    return m;
}

std::uint64_t threads_nodes()
{
    // After the search every helper has stopped: their own counts are final.
    std::uint64_t n = MainThread.nodes;
    for (int i = 0; i < Search.helper_count; ++i)
        n += Search.helpers[i]->nodes;
    return n;
}

int threads_root_lines(move* moves, int* scores, int max)
{
    const int n = MainThread.line_count < max ? MainThread.line_count : max;
    for (int i = 0; i < n; ++i) {
        moves[i] = MainThread.line_moves[i];
        scores[i] = MainThread.line_scores[i];
    }
    return n;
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
