// SPDX-License-Identifier: MIT
// Kernel services: areas, the large page-aligned memory blocks that
// programs take for big buffers such as whole images; threads; and what
// the system says of itself.
#ifndef KIT_OS_H
#define KIT_OS_H

#include "SupportDefs.h"

typedef int32 area_id;

enum : uint32 {
    B_PAGE_SIZE = 4096,
    B_ANY_ADDRESS = 1,
    B_NO_LOCK = 0,
    B_READ_AREA = 1,
    B_WRITE_AREA = 2,
};

// Creates an area of `size` bytes (rounded up to whole pages) and stores
// its start in `*start`. Returns its id, or a negative status (B_NO_MEMORY,
// B_BAD_VALUE). A large area's pages are taken from the system when it is
// made, for a buffer that will be filled whole; it may reuse one deleted
// before, so its contents are unspecified until written.
area_id create_area(const char* name, void** start, uint32 address_spec, size_t size, uint32 lock,
                    uint32 protection);
status_t delete_area(area_id area);

typedef int32 thread_id;
typedef status_t (*thread_func)(void* data);

enum : int32 {
    B_NORMAL_PRIORITY = 10,
};

// The longest name a thread or area keeps, its terminating zero included.
enum : uint32 { B_OS_NAME_LENGTH = 32 };

// Creates a thread that will run `func(data)`; it starts only when resumed.
// Returns its id, or a negative status (B_NO_MORE_THREADS, B_BAD_VALUE).
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Waits for the thread to end and stores what its function returned; a
// thread that was never resumed is resumed first. Each thread is waited
// for once.
status_t wait_for_thread(thread_id thread, status_t* exit_value);
// Ends a thread that has not been resumed; a running thread cannot be
// ended here (B_BAD_THREAD_STATE).
status_t kill_thread(thread_id thread);

struct system_info {
    uint32 cpu_count; // processors this team may run on
};

status_t get_system_info(system_info* info);

#endif
