// SPDX-License-Identifier: MIT
#include "addon.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Opens a translator add-on with the dynamic loader, fills an AddOn with the addresses of its
// exported names, and works out where the add-on's file lies. load_addon() first drops whatever
// the AddOn held, then opens the image and looks the names up in turn; a missing one undoes the
// load. The two public path functions start from the running program or from a module in memory
// and share addon_path_from() for the choice of layout. They only build a path and load nothing.
const char addon_file[] = "Mirvane.so";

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

std::string dir_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "/opt/bin/tool" gives "/opt/bin"; "/tool" gives an empty string, which still joins to
    // "/Mirvane.so" once the caller adds its slash.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string program_dir()
{
    char path[PATH_MAX];
    // readlink() writes no terminating null, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    return dir_of(path);
}

// The add-on beside `dir`, as in a build, else where an install puts it
// relative to `dir`.
std::string addon_path_from(const std::string& dir, const char* relative)
{
    const std::string beside = dir + "/" + addon_file;
    if (::access(beside.c_str(), R_OK) == 0) return beside;
    return dir + "/" + relative + "/" + addon_file;
}

} // namespace

void AddOn::Unload()
{
    if (handle != nullptr) dlclose(handle);
    handle = nullptr;
}

bool load_addon(const std::string& path, AddOn* out, std::string* error)
{
    out->Unload();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : "cannot load " + path;
        return false;
    }
    out->handle = handle;
    const int32* version = nullptr;
    // The && chain stops at the first missing name, so `error` tells of that one.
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
        out->Unload();
        return false;
    }
    // The symbol is the address of the add-on's variable, so it is read only after every lookup
    // has succeeded.
    out->version = *version;
    return true;
}

std::string default_addon_path()
{
    return addon_path_from(program_dir(), MIRVANE_BIN_TO_ADDON);
}

std::string addon_path_beside(const void* address, const char* relative)
{
    Dl_info where;
    if (::dladdr(address, &where) == 0 || where.dli_fname == nullptr) return addon_file;
    char resolved[PATH_MAX];
    const std::string module = ::realpath(where.dli_fname, resolved) != nullptr ? resolved : where.dli_fname;
    return addon_path_from(dir_of(module), relative);
}
