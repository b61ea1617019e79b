// SPDX-License-Identifier: MIT
#include "memory_budget.h"

#include <algorithm>
#include <chrono>

bool MemoryBudget::Take(uint64 bytes, const std::atomic<bool>& cancelled)
{
    // The limit is const, so this needs no lock.
    if (bytes > fLimit) return false;
    std::unique_lock<std::mutex> hold(fLock);
    while (fTaken + bytes > fLimit) {
        if (cancelled.load()) return false;
        // Cancelling sets a flag without the lock: look again now and then.
        fChanged.wait_for(hold, std::chrono::milliseconds(50));
    }
    // A cancel that arrives just as room appears still wins; nothing has been taken, so the caller
    // has nothing to give back.
    if (cancelled.load()) return false;
    fTaken += bytes;
    fPeak = std::max(fPeak, fTaken);
    return true;
}

void MemoryBudget::Give(uint64 bytes)
{
    {
        std::lock_guard<std::mutex> hold(fLock);
        // Giving back more than is taken leaves zero instead of wrapping round.
        fTaken -= std::min(bytes, fTaken);
    }
    // All are woken because waiters want different amounts, and one woken alone might still not
    // fit.
    fChanged.notify_all();
}

void MemoryBudget::Wake()
{
    fChanged.notify_all();
}

uint64 MemoryBudget::Taken() const
{
    std::lock_guard<std::mutex> hold(fLock);
    return fTaken;
}

uint64 MemoryBudget::Peak() const
{
    std::lock_guard<std::mutex> hold(fLock);
    return fPeak;
}
