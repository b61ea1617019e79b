// SPDX-License-Identifier: MIT
// A gdk-pixbuf loader: RISC OS sprite files in every GTK application, read
// by the Mirvane add-on as the platform's Translation Kit would call it.
// It lives inside other programs, so it never prints, exits or touches the
// environment; every failure is a GError.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <DataIO.h>

#include "decode.h"
#include "loaded_addon.h"

namespace {

const char image_name[] = "RISC OS sprite";
constexpr size_t read_chunk = 65536;

const LoadedAddOn& the_addon()
{
    return loaded_addon(MIRVANE_MODULE_TO_ADDON);
}

GdkPixbufError error_code_of(outcome what)
{
    switch (what) {
    case outcome::not_sprite:
        return GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
    case outcome::truncated:
    case outcome::unsupported:
        return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
    case outcome::no_memory:
    case outcome::too_large:
        return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    default:
        return GDK_PIXBUF_ERROR_FAILED;
    }
}

void set_error(GError** error, const result& r)
{
    g_set_error_literal(error, GDK_PIXBUF_ERROR, error_code_of(r.what), r.message.c_str());
}

void set_no_memory(GError** error)
{
    set_error(error, fail(outcome::no_memory, image_name));
}

// The sprite held in `data` as a new pixbuf, or null with `error` set.
GdkPixbuf* decode(const std::vector<unsigned char>& data, GError** error)
{
    const LoadedAddOn& loaded = the_addon();
    if (!loaded.ok) {
        set_error(error, result{outcome::unreadable, loaded.error});
        return nullptr;
    }
    BMemoryIO stream(data.data(), data.size());
    rgba_bitmap image;
    const result r = decode_to_rgba(loaded.addon, stream, image_name, &image, in_process_memory_budget);
    if (r.what != outcome::ok) {
        set_error(error, r);
        return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(image.width), int(image.height));
    if (pixbuf == nullptr) {
        set_no_memory(error);
        return nullptr;
    }
    const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const size_t row = size_t(image.width) * 4;
    for (uint32 y = 0; y < image.height; ++y)
        std::memcpy(pixels + y * stride, image.pixels.data() + y * row, row);
    return pixbuf;
}

// One incremental load: the first sprite's bytes gathered as they come,
// decoded at the end.
struct Context {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    FirstSpriteBytes data;
    bool size_told = false;
    bool wanted = true; // false once the caller asked for the size alone
};

// Tells the caller the size as soon as the header and palette are in; a
// sprite too large to decode is refused then, before its bytes are kept.
bool tell_size(Context* context, GError** error)
{
    const std::vector<unsigned char>& data = context->data.Data();
    if (context->size_told || data.size() < SPRITE_HEADER_SIZE) return true;
    const LoadedAddOn& loaded = the_addon();
    if (!loaded.ok) return true;
    sprite_extent extent;
    if (const result r = context->data.Judge(loaded.addon, in_process_memory_budget, image_name, &extent);
        r.what != outcome::ok) {
        if (r.what != outcome::too_large && !context->data.Judgeable()) return true;
        set_error(error, r);
        return false;
    }
    context->size_told = true;
    if (context->size_func == nullptr) return true;
    gint w = gint(extent.width), h = gint(extent.height);
    context->size_func(&w, &h, context->user_data);
    if (w == 0 || h == 0) context->wanted = false;
    return true;
}

gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                    GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError**)
{
    return new Context{size_func, prepared_func, updated_func, user_data, {}};
}

gboolean load_increment(gpointer data, const guchar* buf, guint size, GError** error)
{
    auto* context = static_cast<Context*>(data);
    if (!context->data.Add(buf, size)) {
        set_no_memory(error);
        return FALSE;
    }
    return tell_size(context, error) ? TRUE : FALSE;
}

gboolean stop_load(gpointer data, GError** error)
{
    auto* context = static_cast<Context*>(data);
    gboolean ok = TRUE;
    if (context->wanted) {
        GdkPixbuf* pixbuf = decode(context->data.Data(), error);
        if (pixbuf != nullptr) {
            if (context->prepared_func != nullptr)
                context->prepared_func(pixbuf, nullptr, context->user_data);
            if (context->updated_func != nullptr)
                context->updated_func(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf),
                                      gdk_pixbuf_get_height(pixbuf), context->user_data);
            g_object_unref(pixbuf);
        } else {
            ok = FALSE;
        }
    }
    delete context;
    return ok;
}

GdkPixbuf* load(FILE* file, GError** error)
{
    // As an incremental load fed from the file, so that a long tail is
    // never read and a sprite too large is refused from its header.
    Context context{nullptr, nullptr, nullptr, nullptr, {}};
    unsigned char chunk[read_chunk];
    size_t n;
    while (!context.data.Complete() &&
           (n = std::fread(chunk, 1, context.data.Wanted(sizeof chunk), file)) > 0) {
        if (!context.data.Add(chunk, n)) {
            set_no_memory(error);
            return nullptr;
        }
        if (!tell_size(&context, error)) return nullptr;
    }
    if (std::ferror(file)) {
        set_error(error,
                  fail(outcome::unreadable, image_name, std::string("read error: ") + std::strerror(errno)));
        return nullptr;
    }
    return decode(context.data.Data(), error);
}

// As the MIME rule has it: the first sprite at offset 16, the row's first
// and last bits below 32, the image offset below 64 KiB (the rule narrows this
// to 44-2092, which a pattern cannot say). The first word counts sprites
// and may be anything.
GdkPixbufModulePattern signature[] = {
    {const_cast<char*>("xxxx\x10xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"),
     const_cast<char*>("xxxx zzzxxxxxxxxxxxxxxxxxxxxxxxxxxxxxzzzxzzzxxzz"), 80},
    {nullptr, nullptr, 0},
};
const char* mime_types[] = {"image/x-riscos-sprite", nullptr};
const char* extensions[] = {"spr", "ff9", nullptr};

} // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module)
{
    module->load = load;
    module->begin_load = begin_load;
    module->stop_load = stop_load;
    module->load_increment = load_increment;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info)
{
    info->name = const_cast<gchar*>("riscos-sprite");
    info->signature = signature;
    info->domain = const_cast<gchar*>("mirvane");
    info->description = const_cast<gchar*>("RISC OS sprite");
    info->mime_types = const_cast<gchar**>(mime_types);
    info->extensions = const_cast<gchar**>(extensions);
    // Each load has its own context and the add-on keeps no state between
    // translations, so loads may run on several threads at once.
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("MIT");
}
}
