// SPDX-License-Identifier: MIT
#include "OS.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Under AddressSanitizer areas come from the heap, so that the sanitizer
// sees every access beyond them. In WebAssembly mapping is the heap too,
// and with no threads the kept areas' reaper never runs: what the cache
// held would stay taken for good.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
#define KIT_AREAS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_AREAS_ON_HEAP 1
#endif
#endif

namespace {

// Small areas come from the heap: mapping and unmapping them would cost
// more than they hold, and unmapping interrupts every other thread.
[[maybe_unused]] constexpr size_t mapped_area_threshold = size_t(256) << 10;

struct area_record {
    void* start = nullptr;
    size_t size = 0;
    bool on_heap = false;
};

// Deleted mapped areas are kept a while for the next create_area of about
// their size, their pages as they are, so that the next image buffer costs
// no page faults and no zeroing. They are not handed back lazily
// (MADV_FREE): on pages of 4 KiB that costs a walk of every page when the
// area is kept and a slower first write to each when it is taken again,
// together as much as the translation that follows. Bounded in count and
// in bytes instead, and given back whole once no area came or went for a
// while, so that a program that translated one large image long ago holds
// none of it. The bound in count is loose, the one in bytes the one that
// matters: a program meeting images of many sizes in turn needs two or
// three areas for each, and one that unmapped them to keep a few would
// fault them all in again (and pay for unmapping 64 MiB, 10 ms).
constexpr size_t cache_max_areas = 32;
constexpr size_t cache_max_bytes = size_t(512) << 20;
constexpr std::chrono::seconds cache_idle_time{3};

std::mutex areas_lock;
std::vector<area_record> areas; // indexed by id
std::vector<area_record> cached;
size_t cached_bytes = 0;

// Empties the cache when it has been idle; runs only while it holds areas.
class CacheReaper {
  public:
    ~CacheReaper()
    {
        {
            std::lock_guard<std::mutex> lock(areas_lock);
            fStopping = true;
        }
        fWake.notify_all();
        if (fThread.joinable()) fThread.join();
    }
    // Called with areas_lock held whenever the cache changes.
    void Touched()
    {
        ++fChanges;
        if (fRunning || fStopping || cached.empty()) return;
        if (fThread.joinable()) fThread.join(); // one that ended, idle
        fRunning = true;
        try {
            fThread = std::thread([this] { Run(); });
        } catch (...) {
            fRunning = false; // the cache then only stays bounded
        }
    }

  private:
    void Run()
    {
        std::vector<area_record> evicted;
        {
            std::unique_lock<std::mutex> lock(areas_lock);
            for (;;) {
                const unsigned long seen = fChanges;
                fWake.wait_for(lock, cache_idle_time, [&] { return fStopping; });
                if (fStopping || seen == fChanges) break;
            }
            evicted.swap(cached);
            cached_bytes = 0;
            fRunning = false;
        }
        for (const area_record& record : evicted) ::munmap(record.start, record.size);
    }

    std::thread fThread;
    std::condition_variable fWake;
    unsigned long fChanges = 0;
    bool fRunning = false;
    bool fStopping = false;
};

CacheReaper reaper;

// A cached mapping of at least `size` bytes and at most twice that.
void* take_cached(size_t size, size_t* actual)
{
    std::lock_guard<std::mutex> lock(areas_lock);
    size_t best = cached.size();
    for (size_t i = 0; i < cached.size(); ++i)
        if (cached[i].size >= size && cached[i].size / 2 <= size &&
            (best == cached.size() || cached[i].size < cached[best].size))
            best = i;
    if (best == cached.size()) return nullptr;
    const area_record record = cached[best];
    cached.erase(cached.begin() + long(best));
    cached_bytes -= record.size;
    reaper.Touched();
    *actual = record.size;
    return record.start;
}

// Keeps a mapping for reuse, making room by unmapping the ones kept
// longest: the next call most likely wants what the last one gave back.
void release_mapping(void* start, size_t size)
{
    std::vector<area_record> evicted;
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(areas_lock);
        if (size <= cache_max_bytes) {
            cached.push_back({start, size, false});
            cached_bytes += size;
            kept = true;
            reaper.Touched();
            while (cached.size() > cache_max_areas || cached_bytes > cache_max_bytes) {
                evicted.push_back(cached.front());
                cached_bytes -= cached.front().size;
                cached.erase(cached.begin());
            }
        }
    }
    for (const area_record& record : evicted) ::munmap(record.start, record.size);
    if (!kept) ::munmap(start, size);
}

} // namespace

namespace {

#ifdef MADV_HUGEPAGE
// The size of the system's huge pages, or 0 where it gives none to a
// mapping that asks for them.
size_t huge_page_size()
{
    static const size_t size = [] {
        const char* const dir = "/sys/kernel/mm/transparent_hugepage/";
        char setting[64] = "";
        unsigned long long bytes = 0;
        if (FILE* file = std::fopen((std::string(dir) + "enabled").c_str(), "r")) {
            if (std::fgets(setting, sizeof setting, file) == nullptr) setting[0] = '\0';
            std::fclose(file);
        }
        if (std::strstr(setting, "[never]") != nullptr) return size_t(0);
        if (FILE* file = std::fopen((std::string(dir) + "hpage_pmd_size").c_str(), "r")) {
            if (std::fscanf(file, "%llu", &bytes) != 1) bytes = 0;
            std::fclose(file);
        }
        return bytes >= 2 * B_PAGE_SIZE && bytes <= (size_t(1) << 30) ? size_t(bytes) : size_t(0);
    }();
    return size;
}

// A new mapping of `size` bytes, at least a huge page, made of huge pages
// from a huge page's boundary on; they are taken as the buffer is written.
void* map_huge_pages(size_t size, int prot, size_t huge)
{
    // Room to start on a boundary, the rest given back.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t reserved = size + huge - page;
    void* mapped = ::mmap(nullptr, reserved, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t from = reinterpret_cast<uintptr_t>(mapped), to = from + reserved;
    const uintptr_t start = (from + huge - 1) / huge * huge;
    // The system's pages may be larger than the kit's.
    const uintptr_t end = (start + size + page - 1) / page * page;
    if (start > from) ::munmap(mapped, start - from);
    if (end < to) ::munmap(reinterpret_cast<void*>(end), to - end);
    ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}
#endif

// A new mapping. From a huge page's size on, of huge pages, taken as the
// buffer is written: just freed by a program a moment before (back to
// back, or within a batch), a huge page costs a few hundredths of its 512
// small pages to take and to give back, and what this program frees serves
// the next the same way. Where the system must find them (under a
// hypervisor that takes back free memory, blocks of a huge page's size
// left free for two seconds are memory the host gives again 4 KiB at a
// time), they cost 2 to 17 ms each, but are taken by the threads that fill
// the buffer, side by side and while the data they wait for comes in.
// Small pages come from the system's smaller free blocks, a third of a
// millisecond a MiB where it has them at hand and up to twenty times that
// where it has not; smaller mappings have theirs all taken when made
// (MAP_POPULATE), which costs a fifth less than a fault for each as it is
// first written.
void* map_pages(size_t size, uint32 protection)
{
    int prot = PROT_NONE;
    if (protection & B_READ_AREA) prot |= PROT_READ;
    if (protection & B_WRITE_AREA) prot |= PROT_WRITE;
#ifdef MADV_HUGEPAGE
    if (const size_t huge = huge_page_size(); huge != 0 && size >= huge)
        return map_huge_pages(size, prot, huge);
#endif
    void* memory =
        ::mmap(nullptr, size, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

// An area from the heap (small areas, and every area under the sanitizer
// or in WebAssembly) comes as the heap left it, as a kept mapping does:
// its contents are its caller's to write, and clearing it is work the
// caller writes over (in WebAssembly, a quarter of the translation).
void* heap_area(size_t size)
{
    return std::malloc(size);
}

} // namespace

area_id create_area(const char*, void** start, uint32, size_t size, uint32, uint32 protection)
{
    if (start == nullptr || size == 0 || uint64(size) > (uint64(1) << 47)) return B_BAD_VALUE;
    const size_t rounded = (size + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE;
#ifdef KIT_AREAS_ON_HEAP
    const bool on_heap = true;
#else
    const bool on_heap = rounded < mapped_area_threshold;
#endif
    size_t actual = rounded;
    void* memory = nullptr;
    if (on_heap)
        memory = heap_area(rounded);
    else if ((memory = take_cached(rounded, &actual)) == nullptr)
        memory = map_pages(rounded, protection);
    if (memory == nullptr) return B_NO_MEMORY;

    std::lock_guard<std::mutex> lock(areas_lock);
    size_t id = 0;
    while (id < areas.size() && areas[id].start != nullptr) ++id;
    if (id == areas.size()) areas.emplace_back();
    areas[id] = {memory, actual, on_heap};
    *start = memory;
    return area_id(id);
}

status_t delete_area(area_id id)
{
    area_record record;
    {
        std::lock_guard<std::mutex> lock(areas_lock);
        if (id < 0 || size_t(id) >= areas.size() || areas[size_t(id)].start == nullptr) return B_BAD_VALUE;
        record = areas[size_t(id)];
        areas[size_t(id)] = {};
    }
    if (record.on_heap)
        std::free(record.start);
    else
        release_mapping(record.start, record.size);
    return B_OK;
}
