// SPDX-License-Identifier: MIT
// The gdk-pixbuf loader, through gdk-pixbuf as GTK applications read a
// file: by its name, and fed to a loader in pieces of 7 bytes. It reads a
// file's first sprite alone.
#include "pixbuf_support.h"
#include "read_hosts.h"

namespace {

[[maybe_unused]] auto* const cache = ::testing::AddGlobalTestEnvironment(new LoaderCache);

sprite_read read_of(const char* way, GdkPixbuf* pixbuf, GError* error)
{
    sprite_read r{way, 0, {}, 0, 0, {}};
    if (pixbuf == nullptr) {
        r.error = error != nullptr ? error->message : "no pixbuf and no error";
        g_clear_error(&error);
        return r;
    }
    if (!gdk_pixbuf_get_has_alpha(pixbuf) || gdk_pixbuf_get_n_channels(pixbuf) != 4) {
        r.error = "a pixbuf without alpha";
    } else {
        const pixels got = of(pixbuf);
        r.width = uint32_t(got.width);
        r.height = uint32_t(got.height);
        r.rgba = got.rgba;
    }
    g_object_unref(pixbuf);
    return r;
}

std::vector<sprite_read> pixbuf_reads(const std::string& path, const std::vector<uint32_t>&)
{
    GError* error = nullptr;
    GdkPixbuf* whole = gdk_pixbuf_new_from_file(path.c_str(), &error);
    std::vector<sprite_read> out = {read_of("by name", whole, error)};
    error = nullptr;
    GdkPixbuf* pieces = load_in_pieces(read_file(path), 7, &error);
    out.push_back(read_of("in pieces", pieces, error));
    return out;
}

} // namespace

read_host pixbuf_host()
{
    return {"gdk_pixbuf", host_kind::rgba, false, pixbuf_reads, {}};
}
