// SPDX-License-Identifier: MIT
#include "image.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace {

// A loaded image: the system's handle, or the symbols of a built-in one.
struct image_record {
    void* handle = nullptr;
    // Ends at an entry whose name is null. Only the pointer is kept, so the table must outlive its
    // use here.
    const builtin_image_symbol* symbols = nullptr;
    // False marks a free slot. Slots are never erased, since that would shift the ids of later
    // images.
    bool used = false;
};

struct builtin_record {
    std::string file_name;
    const builtin_image_symbol* symbols;
};

std::mutex images_lock;
std::vector<image_record> images; // indexed by id

std::vector<builtin_record>& builtins()
{
    // Built on first call, so static initialisers in other files can register images whatever
    // order they run in. Callers hold images_lock.
    static std::vector<builtin_record> all;
    return all;
}

std::string file_name_of(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

image_id add_image(const image_record& record)
{
    std::lock_guard<std::mutex> hold(images_lock);
    // Takes the lowest free slot: with 0, 1 and 2 loaded, unloading 1 makes the next load return 1
    // again.
    size_t id = 0;
    while (id < images.size() && images[id].used) ++id;
    if (id == images.size()) images.emplace_back();
    images[id] = record;
    images[id].used = true;
    return image_id(id);
}

} // namespace

void register_builtin_image(const char* file_name, const builtin_image_symbol* symbols)
{
    std::lock_guard<std::mutex> hold(images_lock);
    builtins().push_back({file_name, symbols});
}

image_id load_add_on(const char* path)
{
    if (path == nullptr) return B_BAD_VALUE;
    image_record builtin;
    {
        const std::string name = file_name_of(path);
        std::lock_guard<std::mutex> hold(images_lock);
        // Compares only the last part of the path, and does so before looking at the disk, so a
        // built-in needs no file. With duplicate names the last one registered wins.
        for (const builtin_record& b : builtins())
            if (b.file_name == name) builtin.symbols = b.symbols;
    }
    if (builtin.symbols != nullptr) return add_image(builtin);
#ifdef __EMSCRIPTEN__
    return B_ENTRY_NOT_FOUND;
#else
    if (::access(path, R_OK) != 0) return B_ENTRY_NOT_FOUND;
    // RTLD_NOW makes unresolved functions fail here and not at their first call. images_lock is
    // not held, so the library's initialisers may call back into this code without deadlock.
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return B_BAD_IMAGE_ID;
    image_record record;
    record.handle = handle;
    return add_image(record);
#endif
}

status_t unload_add_on(image_id id)
{
    image_record record;
    {
        std::lock_guard<std::mutex> hold(images_lock);
        if (id < 0 || size_t(id) >= images.size() || !images[size_t(id)].used) return B_BAD_IMAGE_ID;
        record = images[size_t(id)];
        // Emptied under the lock before dlclose, so a second unload of the same id fails and the
        // handle is closed once.
        images[size_t(id)] = {};
    }
#ifndef __EMSCRIPTEN__
    if (record.handle != nullptr) ::dlclose(record.handle);
#endif
    return B_OK;
}

status_t get_image_symbol(image_id id, const char* name, int32, void** location)
{
    if (name == nullptr || location == nullptr) return B_BAD_VALUE;
    image_record record;
    {
        std::lock_guard<std::mutex> hold(images_lock);
        if (id < 0 || size_t(id) >= images.size() || !images[size_t(id)].used) return B_BAD_IMAGE_ID;
        record = images[size_t(id)];
    }
    if (record.symbols != nullptr) {
        // An unknown name leaves *location untouched.
        for (const builtin_image_symbol* s = record.symbols; s->name != nullptr; ++s)
            if (std::strcmp(s->name, name) == 0) {
                *location = s->location;
                return B_OK;
            }
        return B_BAD_INDEX;
    }
#ifdef __EMSCRIPTEN__
    return B_BAD_INDEX;
#else
    void* symbol = ::dlsym(record.handle, name);
    if (symbol == nullptr) return B_BAD_INDEX;
    *location = symbol;
    return B_OK;
#endif
}
