// SPDX-License-Identifier: MIT
#include "addon.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Finds the translator add-on and loads it into an AddOn. load_addon opens the library, keeps its
// handle and looks up the exports one after another. The pointers it stores are good only until
// Unload closes that handle.
const char addon_file[] = "Mirvane.so";
// From bin/, where an installed host lives, to where its add-on goes.
const char installed_addon_dir[] = "/../lib/mirvane/";

// Takes a null address as a missing export and leaves *out as it was.
template <typename T> bool find_symbol(void* handle, const char* name, T* out, std::string* error)
{
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        *error = std::string("the add-on does not export ") + name;
        return false;
    }
    *out = reinterpret_cast<T>(symbol);
    return true;
}

std::string program_dir()
{
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string dir(path);
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "." : dir.substr(0, slash);
}

} // namespace

void AddOn::Unload()
{
    if (handle != nullptr) dlclose(handle);
    handle = nullptr;
}

bool load_addon(const std::string& path, AddOn* out, std::string* error)
{
    // Whatever was loaded before is closed first, even if the new library then fails to load.
    out->Unload();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : "cannot load " + path;
        return false;
    }
    out->handle = handle;
    const int32* version = nullptr;
    // Stops at the first missing export, so the error names that one.
    const bool ok = find_symbol(handle, "translatorName", &out->name, error) &&
                    find_symbol(handle, "translatorInfo", &out->info, error) &&
                    find_symbol(handle, "translatorVersion", &version, error) &&
                    find_symbol(handle, "inputFormats", &out->input_formats, error) &&
                    find_symbol(handle, "outputFormats", &out->output_formats, error) &&
                    find_symbol(handle, "Identify", &out->identify, error) &&
                    find_symbol(handle, "Translate", &out->translate, error) &&
                    find_symbol(handle, "MakeConfig", &out->make_config, error) &&
                    find_symbol(handle, "GetConfigMessage", &out->get_config_message, error);
    if (!ok) {
        // Closes the new library, whose handle is already stored in out.
        out->Unload();
        return false;
    }
    // Copied by value, so it can still be read after Unload.
    out->version = *version;
    return true;
}

std::string default_addon_path()
{
    const std::string dir = program_dir();
    const std::string beside = dir + "/" + addon_file;
    // A copy beside the program wins. The installed path is returned unchecked, leaving load_addon
    // to report its absence.
    if (::access(beside.c_str(), R_OK) == 0) return beside;
    return dir + installed_addon_dir + addon_file;
}
