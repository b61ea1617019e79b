// Kernel services: areas, the large page-aligned memory blocks that
// programs take for big buffers such as whole images.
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
// B_BAD_VALUE). Its pages are taken from the system only when first
// touched; a large area may reuse one deleted before, so its contents are
// unspecified until written.
area_id create_area(const char* name, void** start, uint32 address_spec, size_t size, uint32 lock,
                    uint32 protection);
status_t delete_area(area_id area);

#endif
