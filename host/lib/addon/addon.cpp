// SPDX-License-Identifier: MIT
#include "addon.h"

#include <climits>
#include <cstdlib>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif
#include <unistd.h>

namespace {

// Loads a translator add-on through the kit's image calls and binds its exported names into an
// AddOn, which owns the image from then on. load_addon() releases the AddOn's earlier image, loads
// the new one, and reports failures as a result named by addon_label(). Required names decide
// success, while the two for settings may be absent. The path functions look beside a starting
// directory first, then at a relative place under it, and leave it to the load to find out whether
// that second file exists.
const char addon_file[] = "Mirvane.so";

template <typename T> bool find_symbol(image_id image, const char* name, T* out, std::string* error)
{
    void* symbol = nullptr;
    if (get_image_symbol(image, name, B_SYMBOL_TYPE_ANY, &symbol) != B_OK || symbol == nullptr) {
        *error = std::string("the add-on does not export ") + name;
        return false;
    }
    *out = reinterpret_cast<T>(symbol);
    return true;
}

std::string dir_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string program_dir()
{
    char path[PATH_MAX];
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

// Ids from 0 up are loaded images. Setting -1 afterwards lets the destructor or another load call
// this again without unloading twice.
void AddOn::Unload()
{
    if (image >= 0) unload_add_on(image);
    image = -1;
}

std::string addon_label(const std::string& path)
{
    return "cannot load the add-on " + path;
}

result load_addon(const std::string& path, AddOn* out)
{
    out->Unload();
    const image_id image = load_add_on(path.c_str());
    // A negative id is itself the error code, so it can be compared with B_ENTRY_NOT_FOUND to word
    // the reason.
    if (image < 0)
        return fail(outcome::unreadable, addon_label(path),
                    image == B_ENTRY_NOT_FOUND ? "no such file" : "not an add-on image that can be loaded");
    // Stored before the lookups, so that Unload() can release the image if a required name is
    // missing.
    out->image = image;
    const int32* version = nullptr;
    std::string why;
    std::string* error = &why;
    const bool ok = find_symbol(image, "translatorName", &out->name, error) &&
                    find_symbol(image, "translatorInfo", &out->info, error) &&
                    find_symbol(image, "translatorVersion", &version, error) &&
                    find_symbol(image, "inputFormats", &out->input_formats, error) &&
                    find_symbol(image, "outputFormats", &out->output_formats, error) &&
                    find_symbol(image, "Identify", &out->identify, error) &&
                    find_symbol(image, "Translate", &out->translate, error);
    // A translator need not have settings: these two may be missing.
    std::string optional;
    // Complaints go to a string of their own, so `why` keeps the required name that failed.
    find_symbol(image, "MakeConfig", &out->make_config, &optional);
    find_symbol(image, "GetConfigMessage", &out->get_config_message, &optional);
    if (!ok) {
        out->Unload();
        return fail(outcome::unreadable, addon_label(path), why);
    }
    out->version = *version;
    return {};
}

std::string default_addon_path()
{
    return addon_path_from(program_dir(), MIRVANE_BIN_TO_ADDON);
}

std::string addon_path_beside(const void* address, const char* relative)
{
#ifdef __EMSCRIPTEN__
    // Built in: found by its name alone.
    (void)address, (void)relative;
    return addon_file;
#else
    Dl_info where;
    if (::dladdr(address, &where) == 0 || where.dli_fname == nullptr) return addon_file;
    char resolved[PATH_MAX];
    // Symbolic links are resolved so that the search starts where the module's file really lies;
    // if that fails, the loader's own name for it serves.
    const std::string module = ::realpath(where.dli_fname, resolved) != nullptr ? resolved : where.dli_fname;
    return addon_path_from(dir_of(module), relative);
#endif
}
