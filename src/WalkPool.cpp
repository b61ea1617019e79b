// SPDX-License-Identifier: MIT
#include "WalkPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <OS.h>

namespace {

constexpr uint64 min_parallel_pixels = uint64(1) << 20;
constexpr uint64 chunk_pixels = uint64(1) << 16;
// Reads of a megabyte or more: some memory copies slow down tenfold on
// medium blocks whose source and destination fall a few bytes apart in
// their pages.
constexpr uint64 band_bytes = uint64(1) << 20;
constexpr uint32 max_walkers = 16;

struct sprite_walk {
    const banded_walk* job = nullptr;
    uint32 chunk_rows = 0;
    uint32 chunks = 0;
    std::atomic<uint32> next_chunk{0};
    std::atomic<uint32> rows_read{0};
    std::atomic<bool> failed{false};
    // Helpers that waited too long for a band sleep here until the next.
    std::mutex lock;
    std::condition_variable progress;
    std::atomic<uint32> sleepers{0};
};

// How often a helper yields while its band is read before it sleeps: a
// band from memory takes well under a millisecond, where waking a sleeping
// thread would cost more than the wait; a slow stream is not spun on.
constexpr uint32 spin_limit = 1000;

bool band_ready(const sprite_walk& w, uint64 end)
{
    return w.failed.load() || w.rows_read.load() >= end;
}

// Waits until rows [0, end) are read or the reading failed.
void wait_for_rows(sprite_walk& w, uint64 end)
{
    for (uint32 spins = 0; !band_ready(w, end); ++spins) {
        if (spins < spin_limit) {
            std::this_thread::yield();
            continue;
        }
        std::unique_lock<std::mutex> hold(w.lock);
        ++w.sleepers;
        w.progress.wait(hold, [&] { return band_ready(w, end); });
        --w.sleepers;
    }
}

// Tells waiting helpers that more rows are read, or that none will be.
void announce_rows(sprite_walk& w)
{
    if (w.sleepers.load() == 0) return;
    {
        std::lock_guard<std::mutex> hold(w.lock);
    }
    w.progress.notify_all();
}

// Claims and walks chunks until none is left or the reading failed.
status_t walk_chunks(void* data)
{
    sprite_walk& w = *static_cast<sprite_walk*>(data);
    const uint32 height = w.job->height;
    for (;;) {
        const uint32 chunk = w.next_chunk.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= w.chunks) return B_OK;
        const uint64 first = uint64(chunk) * w.chunk_rows;
        const uint32 rows = uint32(std::min<uint64>(height - first, w.chunk_rows));
        wait_for_rows(w, first + rows);
        if (w.failed.load()) return B_OK;
        w.job->walk(w.job->data, first, rows);
    }
}

uint32 helper_count(const sprite_walk& w)
{
    system_info info;
    if (w.chunks < 2 || get_system_info(&info) != B_OK || info.cpu_count < 2) return 0;
    return std::min({info.cpu_count, max_walkers, w.chunks}) - 1;
}

// Helper threads kept while the add-on is loaded: starting and ending them
// for every translation would cost a fifth of a large one. One translation
// at a time has them; another running meanwhile walks on its own thread.
// A helper with no work for a while ends, so that a long-running
// application holds no idle threads; the next large sprite starts them again.
constexpr std::chrono::seconds helper_idle_time{3};

struct walker_slot {
    thread_id id = -1;
    bool ended = false; // its function has returned; waiting to be joined
};

struct WalkerPool {
    std::mutex lock;
    std::condition_variable wake; // a job or the end is there
    std::condition_variable idle; // the last helper left the job
    sprite_walk* job = nullptr;
    uint32 wanted = 0; // helpers still to join the job
    uint32 busy = 0;   // helpers inside the job
    bool taken = false;
    bool stopping = false;
    walker_slot slots[max_walkers] = {}; // fixed: a helper holds its slot's address

    WalkerPool() = default;
    WalkerPool(const WalkerPool&) = delete;
    WalkerPool& operator=(const WalkerPool&) = delete;
    ~WalkerPool()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        for (walker_slot& slot : slots)
            if (slot.id >= 0) wait_for_thread(slot.id, nullptr);
    }
};

WalkerPool pool;

status_t pool_thread(void* data)
{
    walker_slot& slot = *static_cast<walker_slot*>(data);
    std::unique_lock<std::mutex> hold(pool.lock);
    for (;;) {
        if (!pool.wake.wait_for(hold, helper_idle_time, [] { return pool.stopping || pool.wanted > 0; })) {
            slot.ended = true;
            return B_OK;
        }
        if (pool.stopping) return B_OK;
        --pool.wanted;
        ++pool.busy;
        sprite_walk* job = pool.job;
        hold.unlock();
        walk_chunks(job);
        hold.lock();
        if (--pool.busy == 0) pool.idle.notify_all();
    }
}

// Offers the job to up to `wanted` helpers and answers how many may take
// it; 0 when another translation has the pool or no helper could be
// started, and the pool is then left as it was. Threads are started when
// they are wanted.
uint32 pool_start(sprite_walk* job, uint32 wanted)
{
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.taken || pool.stopping) return 0;
    uint32 live = 0;
    for (walker_slot& slot : pool.slots) {
        // A helper that ended while idle no longer needs the lock held here.
        if (slot.id >= 0 && slot.ended) {
            wait_for_thread(slot.id, nullptr);
            slot = {};
        }
        if (slot.id >= 0) ++live;
    }
    for (walker_slot& slot : pool.slots) {
        if (live >= wanted) break;
        if (slot.id >= 0) continue;
        const thread_id id = spawn_thread(pool_thread, "mirvane walker", B_NORMAL_PRIORITY, &slot);
        if (id < 0) break;
        slot.id = id;
        if (resume_thread(id) != B_OK) {
            kill_thread(id);
            slot = {};
            break;
        }
        ++live;
    }
    const uint32 offered = std::min(wanted, live);
    if (offered == 0) return 0;
    pool.taken = true;
    pool.job = job;
    pool.wanted = offered;
    pool.wake.notify_all();
    return offered;
}

// Withdraws the offer and waits until no helper is inside the job.
void pool_finish()
{
    std::unique_lock<std::mutex> hold(pool.lock);
    pool.wanted = 0;
    pool.idle.wait(hold, [] { return pool.busy == 0; });
    pool.job = nullptr;
    pool.taken = false;
}

} // namespace

bool read_and_walk_bands(const banded_walk& job)
{
    sprite_walk w;
    w.job = &job;
    const uint32 height = job.height;
    const bool parallel = uint64(job.row_pixels) * height >= min_parallel_pixels;
    w.chunk_rows = parallel ? uint32(std::max<uint64>(1, chunk_pixels / job.row_pixels)) : height;
    w.chunks = height / w.chunk_rows + (height % w.chunk_rows != 0);
    const uint64 band_rows = parallel ? std::max<uint64>(1, band_bytes / job.row_in_bytes) : uint64(height);

    const uint32 wanted = helper_count(w);
    const bool helped = wanted > 0 && pool_start(&w, wanted) > 0;

    bool read = true;
    for (uint64 first = 0; first < height && read; first += band_rows) {
        const uint64 rows = std::min<uint64>(height - first, band_rows);
        read = job.read(job.data, first, rows);
        if (read)
            w.rows_read.store(uint32(first + rows));
        else
            w.failed.store(true);
        announce_rows(w);
    }
    if (read) walk_chunks(&w);
    if (helped) pool_finish();
    return read;
}
