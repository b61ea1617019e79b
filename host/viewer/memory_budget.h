// SPDX-License-Identifier: MIT
// The memory the window may spend on decoding, taken before a decoding
// starts and given back when its images go: decodings in flight wait for
// one another rather than all run at once.
#ifndef HOST_VIEWER_MEMORY_BUDGET_H
#define HOST_VIEWER_MEMORY_BUDGET_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <SupportDefs.h>

class MemoryBudget {
  public:
    explicit MemoryBudget(uint64 limit) : fLimit(limit) {}

    uint64 Limit() const { return fLimit; }
    // Waits until `bytes` fit beside what is taken; false when `cancelled`
    // is set first, or when they could never fit.
    bool Take(uint64 bytes, const std::atomic<bool>& cancelled);
    void Give(uint64 bytes);
    // Wakes every Take, to see whether it was cancelled.
    void Wake();
    // What is taken now, and the most that ever was at once.
    uint64 Taken() const;
    uint64 Peak() const;

  private:
    const uint64 fLimit;
    mutable std::mutex fLock;
    std::condition_variable fChanged;
    uint64 fTaken = 0;
    uint64 fPeak = 0;
};

// What is taken, given back when the last holder lets go of it.
class BudgetHold {
  public:
    BudgetHold(std::shared_ptr<MemoryBudget> budget, uint64 bytes) : fBudget(std::move(budget)), fBytes(bytes)
    {
    }
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;
    ~BudgetHold() { fBudget->Give(fBytes); }

  private:
    std::shared_ptr<MemoryBudget> fBudget;
    uint64 fBytes;
};

#endif
