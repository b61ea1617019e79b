// SPDX-License-Identifier: MIT
#include "pixbuf_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Readies the process for gdk-pixbuf to use the loader under test, and offers helpers that decode
// data piece by piece and copy the pixels out. The module and MIME file come from the environment
// if named there, else from paths compiled in. LoaderCache::SetUp changes the environment of the
// whole process, so it has to run before gdk-pixbuf first looks for its loaders.
std::string module_path()
{
    const char* from_env = std::getenv("MIRVANE_PIXBUF_MODULE");
    return from_env != nullptr ? from_env : MIRVANE_PIXBUF_MODULE_PATH;
}

std::string mime_package_path()
{
    const char* from_env = std::getenv("MIRVANE_MIME_PACKAGE");
    return from_env != nullptr ? from_env : MIRVANE_MIME_PACKAGE_PATH;
}

void LoaderCache::SetUp()
{
    std::vector<std::string> env;
    // Only the compiled-in module is queried with the sanitizer runtimes preloaded; one named by
    // the environment is queried without.
    if (std::strlen(MIRVANE_SANITIZER_RUNTIMES) > 0 && std::getenv("MIRVANE_PIXBUF_MODULE") == nullptr)
        env = {std::string("LD_PRELOAD=") + MIRVANE_SANITIZER_RUNTIMES, "ASAN_OPTIONS=detect_leaks=0"};
    const run_result r = run({MIRVANE_PIXBUF_QUERY_LOADERS, module_path()}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_NE(r.out.find("riscos-sprite"), std::string::npos) << r.out << r.err;
    write_file(fDir / "loaders.cache", bytes(r.out.begin(), r.out.end()));
    ::setenv("GDK_PIXBUF_MODULE_FILE", (fDir / "loaders.cache").c_str(), 1);
    std::filesystem::create_directories(fDir / "mime" / "packages");
    std::filesystem::copy_file(mime_package_path(), fDir / "mime" / "packages" / "mirvane.xml");
    const run_result mime = run({"/usr/bin/update-mime-database", fDir / "mime"});
    ASSERT_EQ(mime.exit_code, 0) << mime.err;
    // An unset or empty variable stands for the two standard folders; they are spelled out because
    // setting it would otherwise drop them.
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    const std::string system_dirs =
        data_dirs != nullptr && *data_dirs != '\0' ? data_dirs : "/usr/local/share:/usr/share";
    ::setenv("XDG_DATA_DIRS", (fDir.Path() + ":" + system_dirs).c_str(), 1);
    // The user's setting says 8-bit colour; the loader must not read it.
    write_file(fConfig / "Mirvane_Settings", setting);
    ::setenv("XDG_CONFIG_HOME", fConfig.Path().c_str(), 1);
}

pixels of(GdkPixbuf* pixbuf)
{
    pixels p;
    if (pixbuf == nullptr) return p;
    p.width = gdk_pixbuf_get_width(pixbuf);
    p.height = gdk_pixbuf_get_height(pixbuf);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
    // Rows may be padded, so each is copied by itself, width * 4 bytes of it.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < p.height; ++y)
        p.rgba.insert(p.rgba.end(), data + size_t(y) * size_t(stride),
                      data + size_t(y) * size_t(stride) + size_t(p.width) * 4);
    return p;
}

// Returns a reference the caller must release, or null on failure. `piece` must be above 0: 10
// bytes by 4 go in as 4, 4 and 2.
GdkPixbuf* load_in_pieces(const bytes& data, size_t piece, GError** error, const char* type)
{
    GdkPixbufLoader* loader =
        type != nullptr ? gdk_pixbuf_loader_new_with_type(type, error) : gdk_pixbuf_loader_new();
    if (loader == nullptr) return nullptr;
    bool ok = true;
    for (size_t at = 0; ok && at < data.size(); at += piece)
        ok = gdk_pixbuf_loader_write(loader, data.data() + at, std::min(piece, data.size() - at), error);
    // The loader must be closed even after a failed write, but a GError already set must not be
    // set again.
    ok = gdk_pixbuf_loader_close(loader, ok ? error : nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns the pixbuf, so a reference is taken before the loader goes.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}
