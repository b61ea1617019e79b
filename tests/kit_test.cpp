// SPDX-License-Identifier: MIT
// The kit's threads, and its areas: a spawned thread runs only once
// resumed, or when waited for, and hands back what its function returned;
// a large area holds every byte it was asked for, and given back is found
// again by the next of its size.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <OS.h>

#include "test_support.h"

namespace {

status_t add_one(void* data)
{
    ++*static_cast<std::atomic<int>*>(data);
    return 42;
}

TEST(KitThreads, SpawnResumeWaitKill)
{
    std::atomic<int> runs{0};
    const thread_id started = spawn_thread(add_one, "started", B_NORMAL_PRIORITY, &runs);
    ASSERT_GE(started, 0);
    EXPECT_EQ(resume_thread(started), B_OK);
    EXPECT_EQ(resume_thread(started), B_BAD_THREAD_STATE);
    status_t result = B_ERROR;
    EXPECT_EQ(wait_for_thread(started, &result), B_OK);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(wait_for_thread(started, &result), B_BAD_THREAD_ID) << "waited for once";

    const thread_id waited = spawn_thread(add_one, "waited", B_NORMAL_PRIORITY, &runs);
    ASSERT_GE(waited, 0);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(wait_for_thread(waited, nullptr), B_OK) << "resumed by the wait";
    EXPECT_EQ(runs.load(), 2);

    const thread_id killed = spawn_thread(add_one, "killed", B_NORMAL_PRIORITY, &runs);
    ASSERT_GE(killed, 0);
    EXPECT_EQ(kill_thread(killed), B_OK);
    EXPECT_EQ(resume_thread(killed), B_BAD_THREAD_ID);
    EXPECT_EQ(runs.load(), 2);

    EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
    EXPECT_EQ(wait_for_thread(-1, nullptr), B_BAD_THREAD_ID);
    system_info info;
    ASSERT_EQ(get_system_info(&info), B_OK);
    EXPECT_GE(info.cpu_count, 1u);
}

long minor_faults()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Touches a new area of `size` bytes and gives it back; answers the page
// faults that took.
long faults_of_area(size_t size)
{
    void* start = nullptr;
    const area_id id =
        create_area("test", &start, B_ANY_ADDRESS, size, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
    EXPECT_GE(id, 0);
    if (id < 0) return -1;
    const long before = minor_faults();
    std::memset(start, 1, size);
    const long faults = minor_faults() - before;
    EXPECT_EQ(delete_area(id), B_OK);
    return faults;
}

TEST(KitAreas, RecentAreasAreKeptOverOldOnes)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "areas come from the sanitizer's heap";
#endif
    // Many areas of other sizes given back first, as a long run of
    // translations leaves them; then one large size again and again.
    for (int i = 0; i < 12; ++i) faults_of_area(size_t(1 + i) << 20);
    faults_of_area(size_t(64) << 20);
    EXPECT_LE(faults_of_area(size_t(64) << 20), 4) << "the large area should come back without faults";
    EXPECT_EQ(delete_area(-1), B_BAD_VALUE);
}

// Areas of sizes about the system's huge pages, held at once, as a
// translation holds its image, mask and output: each starts on a page and
// holds every byte it was asked for, and none of another's. Large ones are
// carved out of a larger mapping to start on a huge page; what is given
// back around them must be none of theirs.
TEST(KitAreas, AreasAboutAHugePageHoldEveryByte)
{
    const size_t mib = size_t(1) << 20;
    const size_t sizes[] = {
        256 * 1024 - 1, 256 * 1024, 2 * mib - B_PAGE_SIZE,  2 * mib, 2 * mib + 1, 6 * mib + 12345,
        3 * mib,        64 * mib,   64 * mib + B_PAGE_SIZE, 5 * mib};
    struct held_area {
        area_id id;
        unsigned char* start;
        size_t size;
    };
    std::vector<held_area> held;
    for (const size_t size : sizes) {
        void* start = nullptr;
        const area_id id =
            create_area("sized", &start, B_ANY_ADDRESS, size, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
        ASSERT_GE(id, 0) << size;
#ifndef UNDER_SANITIZER
        EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % B_PAGE_SIZE, 0u) << size;
#endif
        held.push_back({id, static_cast<unsigned char*>(start), size});
        std::memset(start, int(held.size()), size);
    }
    for (size_t i = 0; i < held.size(); ++i) {
        const held_area& area = held[i];
        const unsigned char mark = static_cast<unsigned char>(i + 1);
        size_t wrong = 0;
        for (size_t at = 0; at < area.size; at += B_PAGE_SIZE / 2) wrong += area.start[at] != mark;
        wrong += area.start[area.size - 1] != mark;
        EXPECT_EQ(wrong, 0u) << "area of " << area.size << " bytes";
    }
    for (const held_area& area : held) EXPECT_EQ(delete_area(area.id), B_OK);
}

// A program that translated a large image once holds none of it a few
// seconds later.
TEST(KitAreas, KeptAreasAreGivenBackWhenIdle)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "areas come from the sanitizer's heap";
#endif
    void* start = nullptr;
    const area_id id =
        create_area("idle", &start, B_ANY_ADDRESS, size_t(16) << 20, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
    ASSERT_GE(id, 0);
    std::memset(start, 1, size_t(16) << 20);
    ASSERT_EQ(delete_area(id), B_OK);
    unsigned char resident;
    const auto mapped = [&] { return ::mincore(start, B_PAGE_SIZE, &resident) == 0; };
    EXPECT_TRUE(mapped()) << "kept for the next area of its size";
    // Given back a few idle seconds on; the wait ends as soon as it is, and
    // lasts up to a minute only so that a busy machine cannot fail it.
    for (int i = 0; i < 600 && mapped(); ++i) ::usleep(100000);
    EXPECT_FALSE(mapped()) << "still kept after a minute";
}

} // namespace
