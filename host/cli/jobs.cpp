// SPDX-License-Identifier: MIT
#include "jobs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// A bar on standard error, only when it is a terminal.
class ProgressBar {
  public:
    // The total must be the number of Step calls to come, since the last one ends the line.
    explicit ProgressBar(size_t total) : fTotal(total), fShow(::isatty(STDERR_FILENO) == 1) {}

    // Counts before it looks at fShow, so without a terminal the workers never wait for the lock
    // here.
    void Step()
    {
        const size_t done = ++fDone;
        if (!fShow) return;
        std::lock_guard<std::mutex> lock(fLock);
        const size_t percent = fTotal == 0 ? 100 : done * 100 / fTotal;
        // Redraws only when the percentage moves: of 1000 jobs, the second to ninth still stand at
        // 0. The last step passes regardless, to end the line.
        if (percent == fShown && done != fTotal) return;
        fShown = percent;
        const int width = 30, filled = int(percent * width / 100);
        std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled, "==============================", width - filled,
                     "", done, fTotal);
        if (done == fTotal) std::fputc('\n', stderr);
    }

    void Report(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Wipes the bar first, or the message would run into it.
        if (fShow) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s\n", message.c_str());
    }

  private:
    size_t fTotal;
    bool fShow;
    std::atomic<size_t> fDone{0};
    size_t fShown = size_t(-1);
    std::mutex fLock;
};

} // namespace

int run_jobs(const std::vector<job>& jobs, unsigned threads, int code)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Never more workers than jobs, never fewer than one: 8 threads for 3 jobs give 3.
    const unsigned workers =
        unsigned(std::max<size_t>(1, std::min<size_t>(threads != 0 ? threads : cores, jobs.size())));
    ProgressBar bar(jobs.size());
    std::atomic<size_t> next{0};
    std::atomic<size_t> converted{0};
    std::atomic<int> worst{code};
    auto work = [&] {
        // The atomic increment hands each index to one worker only.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            const result r = jobs[i]();
            if (r.what == outcome::ok) {
                ++converted;
            } else {
                bar.Report(r.message);
                const int c = exit_code_of(r.what);
                int seen = worst.load();
                // Raises the code but never lowers it; a failed exchange reloads `seen` and
                // compares again.
                while (c > seen && !worst.compare_exchange_weak(seen, c)) {
                }
            }
            bar.Step();
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too.
    for (unsigned t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    std::printf("%zu converted, %zu failed\n", converted.load(), jobs.size() - converted.load());
    return worst.load();
}
