// SPDX-License-Identifier: MIT
// Threads over POSIX threads: a spawned thread waits in the table until it
// is resumed, and its record goes when it has been waited for.
#include "OS.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

struct thread_record {
    bool used = false;
    bool running = false;
    thread_func func = nullptr;
    void* data = nullptr;
    status_t result = B_OK;
    pthread_t handle{};
    char name[B_OS_NAME_LENGTH] = {};
};

// Linux keeps 15 characters of a thread's name.
[[maybe_unused]] constexpr size_t system_name_length = 15;

std::mutex threads_lock;
std::vector<thread_record> threads; // indexed by id

void* thread_start(void* argument)
{
    const thread_id id = thread_id(reinterpret_cast<intptr_t>(argument));
    thread_func func;
    void* data;
    {
        std::lock_guard<std::mutex> lock(threads_lock);
        func = threads[size_t(id)].func;
        data = threads[size_t(id)].data;
    }
    const status_t result = func(data);
    std::lock_guard<std::mutex> lock(threads_lock);
    threads[size_t(id)].result = result;
    return nullptr;
}

bool valid(thread_id id)
{
    return id >= 0 && size_t(id) < threads.size() && threads[size_t(id)].used;
}

} // namespace

thread_id spawn_thread(thread_func func, const char* name, int32, void* data)
{
    if (func == nullptr) return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(threads_lock);
    size_t id = 0;
    while (id < threads.size() && threads[id].used) ++id;
    if (id == threads.size()) {
        if (threads.size() >= size_t(INT32_MAX)) return B_NO_MORE_THREADS;
        threads.emplace_back();
    }
    threads[id] = {};
    threads[id].used = true;
    threads[id].func = func;
    threads[id].data = data;
    if (name != nullptr) std::snprintf(threads[id].name, sizeof threads[id].name, "%s", name);
    return thread_id(id);
}

status_t resume_thread(thread_id id)
{
    std::lock_guard<std::mutex> lock(threads_lock);
    if (!valid(id)) return B_BAD_THREAD_ID;
    thread_record& record = threads[size_t(id)];
    if (record.running) return B_BAD_THREAD_STATE;
    if (pthread_create(&record.handle, nullptr, thread_start, reinterpret_cast<void*>(intptr_t(id))) != 0)
        return B_NO_MORE_THREADS;
    record.running = true;
    // Seen by debuggers and in /proc, as the platform shows thread names;
    // given here, so that the name is there as soon as the thread is,
    // whenever it first runs.
#ifndef __EMSCRIPTEN__
    if (record.name[0] != '\0') {
        char name[system_name_length + 1] = {};
        std::memcpy(name, record.name, system_name_length);
        pthread_setname_np(record.handle, name);
    }
#endif
    return B_OK;
}

status_t wait_for_thread(thread_id id, status_t* exit_value)
{
    pthread_t handle;
    {
        std::unique_lock<std::mutex> lock(threads_lock);
        if (!valid(id)) return B_BAD_THREAD_ID;
        if (!threads[size_t(id)].running) {
            lock.unlock();
            const status_t status = resume_thread(id);
            if (status != B_OK) return status;
            lock.lock();
        }
        handle = threads[size_t(id)].handle;
    }
    if (pthread_join(handle, nullptr) != 0) return B_BAD_THREAD_ID;
    std::lock_guard<std::mutex> lock(threads_lock);
    if (exit_value != nullptr) *exit_value = threads[size_t(id)].result;
    threads[size_t(id)] = {};
    return B_OK;
}

status_t kill_thread(thread_id id)
{
    std::lock_guard<std::mutex> lock(threads_lock);
    if (!valid(id)) return B_BAD_THREAD_ID;
    if (threads[size_t(id)].running) return B_BAD_THREAD_STATE;
    threads[size_t(id)] = {};
    return B_OK;
}

status_t get_system_info(system_info* info)
{
    if (info == nullptr) return B_BAD_VALUE;
#ifdef __EMSCRIPTEN__
    // Built without threads: a page cannot count on being allowed them.
    info->cpu_count = 1;
    return B_OK;
#else
    cpu_set_t set;
    uint32 count = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = uint32(CPU_COUNT(&set));
    if (count == 0) count = std::thread::hardware_concurrency();
    info->cpu_count = count == 0 ? 1 : count;
    return B_OK;
#endif
}
