// The kit's threads: a spawned thread runs only once resumed, or when
// waited for, and hands back what its function returned.
#include <atomic>

#include <gtest/gtest.h>

#include <OS.h>

namespace {

// Counts its own runs through the pointer it is given and returns 42, which differs from the
// B_ERROR the test's result starts with, so a match shows the value was handed back.
status_t add_one(void* data)
{
    ++*static_cast<std::atomic<int>*>(data);
    return 42;
}

TEST(KitThreads, SpawnResumeWaitKill)
{
    // Shared by address with the threads below, so it must outlive any that run.
    std::atomic<int> runs{0};
    const thread_id started = spawn_thread(add_one, "started", B_NORMAL_PRIORITY, &runs);
    ASSERT_GE(started, 0);
    EXPECT_EQ(resume_thread(started), B_OK);
    // The thread may be running or already finished here; either way a second resume must give
    // this error.
    EXPECT_EQ(resume_thread(started), B_BAD_THREAD_STATE);
    status_t result = B_ERROR;
    EXPECT_EQ(wait_for_thread(started, &result), B_OK);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(wait_for_thread(started, &result), B_BAD_THREAD_ID) << "waited for once";

    const thread_id waited = spawn_thread(add_one, "waited", B_NORMAL_PRIORITY, &runs);
    ASSERT_GE(waited, 0);
    // Still 1 from the first thread: spawning alone has not run this one.
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(wait_for_thread(waited, nullptr), B_OK) << "resumed by the wait";
    EXPECT_EQ(runs.load(), 2);

    const thread_id killed = spawn_thread(add_one, "killed", B_NORMAL_PRIORITY, &runs);
    ASSERT_GE(killed, 0);
    // Killed before any resume, so the count stays at 2.
    EXPECT_EQ(kill_thread(killed), B_OK);
    EXPECT_EQ(resume_thread(killed), B_BAD_THREAD_ID);
    EXPECT_EQ(runs.load(), 2);

    EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
    EXPECT_EQ(wait_for_thread(-1, nullptr), B_BAD_THREAD_ID);
    system_info info;
    ASSERT_EQ(get_system_info(&info), B_OK);
    EXPECT_GE(info.cpu_count, 1u);
}

} // namespace
