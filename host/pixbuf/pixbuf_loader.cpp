// SPDX-License-Identifier: MIT
// A gdk-pixbuf loader: RISC OS sprite files in every GTK application, read
// by the Mirvane add-on as the platform's Translation Kit would call it,
// and saved as files of one sprite.
// It lives inside other programs, so it never prints, exits or touches the
// environment; every failure is a GError.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <DataIO.h>
#include <SpriteType.h>

#include "decode.h"
#include "device_stream.h"
#include "loaded_addon.h"
#include "rgba_rows.h"
#include "sprite_gathering.h"
#include "sprite_saving.h"

namespace {

const char image_name[] = MIRVANE_SPRITE_TYPE_NAME;

// A form's options as a gdk_pixbuf_save caller gives them: key and value.
const form_terms pixbuf_terms = {"mode or dpi", "alpha=yes", "a greater depth", "palette=default",
                                 "palette=default with dither=yes"};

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
// One load, by file or in increments: the first sprite's bytes gathered as
// they come, its size told as soon as its header is judged, and its rows
// converted straight into the pixbuf as the add-on writes them. The pixbuf
// is made and announced as the rows begin, once the gathered bytes are let
// go: made earlier it would be held beside them, the add-on's words and its
// bitmap at once.
struct Context {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    SpriteGathering gathering;
    bool size_told = false;
    bool wanted = true;          // false once the caller asked for the size alone
    GdkPixbuf* pixbuf = nullptr; // announced, its rows still to come

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context()
    {
        if (pixbuf != nullptr) g_object_unref(pixbuf);
    }
};

Context* new_context(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                     GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data)
{
    return new Context{size_func, prepared_func, updated_func, user_data,
                       SpriteGathering(the_addon().addon, in_process_memory_budget, image_name)};
}

// The pixbuf of `width` x `height`, clear until its rows come, told to
// the caller; false when memory ran out.
bool announce(Context* context, uint32 width, uint32 height)
{
    context->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, int(width), int(height));
    if (context->pixbuf == nullptr) return false;
    gdk_pixbuf_fill(context->pixbuf, 0);
    if (context->prepared_func != nullptr)
        context->prepared_func(context->pixbuf, nullptr, context->user_data);
    return true;
}

// Takes the next bytes and, once the header is judged, tells the caller
// the size, as gdk-pixbuf's own loaders do; false with `error` set when
// the load is refused.
bool take(Context* context, const void* bytes, size_t size, GError** error)
{
    if (const result r = context->gathering.Add(bytes, size); r.what != outcome::ok) {
        set_error(error, r);
        return false;
    }
    if (context->size_told || !context->gathering.Judged()) return true;
    context->size_told = true;
    const sprite_extent& extent = context->gathering.Extent();
    if (context->size_func != nullptr) {
        gint w = gint(extent.width), h = gint(extent.height);
        context->size_func(&w, &h, context->user_data);
        if (w == 0 || h == 0) context->wanted = false;
    }
    return true;
}

// Where a sprite lies in a regular file: the file from `start`, `held`
// bytes of it.
struct lying {
    FILE* file;
    uint64 start;
    uint64 held;
};

// The sprite gathered, or read from `in` where it lies, its rows written
// into the pixbuf, made and announced as they begin, and each told to the
// caller as it is written; a new reference, or null with `error` set.
GdkPixbuf* decode(Context* context, GError** error, const lying* in = nullptr)
{
    guchar* pixels = nullptr;
    size_t stride = 0;
    rgba_rows rows;
    rows.start = [&](uint32 width, uint32 height) {
        // The memory was judged for the size the header announced.
        const sprite_extent& extent = context->gathering.Extent();
        if (width != extent.width || height != extent.height || !announce(context, width, height))
            return false;
        GdkPixbuf* pixbuf = context->pixbuf;
        pixels = gdk_pixbuf_get_pixels(pixbuf);
        stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
        return true;
    };
    rows.place = [&](uint32 y) { return pixels + size_t(y) * stride; };
    if (context->updated_func != nullptr)
        rows.row = [&](uint32 y, const unsigned char*) {
            context->updated_func(context->pixbuf, 0, int(y), gdk_pixbuf_get_width(context->pixbuf), 1,
                                  context->user_data);
            return true;
        };
    const result r = in != nullptr
                         ? context->gathering.Translate(rows, file_reader(in->file), in->start, in->held)
                         : context->gathering.Translate(rows);
    if (r.what == outcome::ok) return GDK_PIXBUF(g_object_ref(context->pixbuf));
    set_error(error, r);
    return nullptr;
}

bool addon_ready(GError** error)
{
    const LoadedAddOn& loaded = the_addon();
    if (!loaded.ok) set_error(error, result{outcome::unreadable, loaded.error});
    return loaded.ok;
}

gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                    GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error)
{
    if (!addon_ready(error)) return nullptr;
    return new_context(size_func, prepared_func, updated_func, user_data);
}

gboolean load_increment(gpointer data, const guchar* buf, guint size, GError** error)
{
    return take(static_cast<Context*>(data), buf, size, error) ? TRUE : FALSE;
}

gboolean stop_load(gpointer data, GError** error)
{
    auto* context = static_cast<Context*>(data);
    gboolean ok = TRUE;
    if (context->wanted) {
        // Announced when it was made: the caller holds its own reference.
        GdkPixbuf* pixbuf = decode(context, error);
        if (pixbuf != nullptr)
            g_object_unref(pixbuf);
        else
            ok = FALSE;
    }
    delete context;
    return ok;
}

GdkPixbuf* load(FILE* file, GError** error)
{
    if (!addon_ready(error)) return nullptr;
    std::unique_ptr<Context> context(new_context(nullptr, nullptr, nullptr, nullptr));
    // A sprite too large is refused from its header, and a long tail is
    // never read.
    struct stat st;
    const off_t start = ftello(file);
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && start >= 0 && start <= st.st_size) {
        // Read where it lies, the header judged from the file's first bytes.
        unsigned char head[identify_bytes];
        const size_t got = std::fread(head, 1, sizeof head, file);
        const result r =
            std::ferror(file) ? read_failure(image_name, errno) : context->gathering.JudgeHead(head, got);
        if (r.what != outcome::ok) {
            set_error(error, r);
            return nullptr;
        }
        const lying in = {file, uint64(start), uint64(st.st_size - start)};
        return decode(context.get(), error, &in);
    }
    // Any other file, a pipe say: as an incremental load fed from it.
    const result r = gather_sprite(&context->gathering, [file](void* into, size_t most) {
        const size_t n = std::fread(into, 1, most, file);
        return n == 0 && std::ferror(file) ? -long(errno) : long(n);
    });
    if (r.what != outcome::ok) {
        set_error(error, r);
        return nullptr;
    }
    return decode(context.get(), error);
}

// The pixbuf as a file of one sprite: the smallest form that holds it
// exactly, or the one its options ask for ("depth", "mode", "dpi",
// "palette", "dither", "alpha", and "name" for the sprite's name).
gboolean save_to_callback(GdkPixbufSaveFunc save_func, gpointer user_data, GdkPixbuf* pixbuf, gchar** keys,
                          gchar** values, GError** error)
{
    sprite_form form;
    std::string name = "sprite";
    for (size_t i = 0; keys != nullptr && keys[i] != nullptr; ++i) {
        // Values that end before their keys are a caller's mistake, never
        // read past their end; GLib's strings are UTF-8, so a name keeps
        // its Latin-1 letters.
        const result r =
            values == nullptr || values[i] == nullptr
                ? unnamed(outcome::unsupported, std::string("option ") + keys[i] + " has no value")
            : std::strcmp(keys[i], "name") == 0 ? sprite_name_of_text(values[i], &name)
                                                : set_form_option(keys[i], values[i], &form);
        if (r.what != outcome::ok) {
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_BAD_OPTION, r.message.c_str());
            return FALSE;
        }
    }
    if (const std::string why = form_problem(form, pixbuf_terms); !why.empty()) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_BAD_OPTION, why.c_str());
        return FALSE;
    }
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4) || width <= 0 ||
        height <= 0) {
        set_error(error, fail(outcome::unsupported, image_name, "only 8-bit RGB and RGBA pixbufs are saved"));
        return FALSE;
    }
    // Read a row at a time: the saver holds no copy of the picture, and of
    // the sprite only its mask.
    picture_rows rows;
    rows.about.image.width = uint32(width);
    rows.about.image.height = uint32(height);
    rows.held = uint64(width) * 4;
    std::vector<uint8> row;
    try {
        row.resize(size_t(width) * 4);
    } catch (const std::bad_alloc&) {
        set_no_memory(error);
        return FALSE;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    size_t next = 0;
    rows.rewind = [&next] {
        next = 0;
        return result{};
    };
    rows.next = [&](const uint8** out) {
        if (next >= size_t(height)) return fail(outcome::unreadable, image_name, "no more rows");
        const guchar* from = pixels + next * stride;
        for (size_t x = 0; x < size_t(width); ++x, from += channels) {
            uint8* to = &row[x * 4];
            to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = channels == 4 ? from[3] : 255;
        }
        ++next;
        *out = row.data();
        return result{};
    };
    const auto write = [&](const void* bytes, size_t size) {
        return save_func(static_cast<const gchar*>(bytes), size, error, user_data) != FALSE;
    };
    const result r =
        save_sprite_file(rows, form, name, in_process_memory_budget, image_name, pixbuf_terms, write);
    if (r.what == outcome::ok) return TRUE;
    // What could not be written was said by the one who could not write it.
    if (r.what != outcome::write_failed || error == nullptr || *error == nullptr) set_error(error, r);
    return FALSE;
}

gboolean write_to_file(const gchar* buf, gsize count, GError** error, gpointer data)
{
    if (std::fwrite(buf, 1, count, static_cast<FILE*>(data)) == count) return TRUE;
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(errno), "cannot write the sprite file: %s",
                std::strerror(errno));
    return FALSE;
}

gboolean save(FILE* file, GdkPixbuf* pixbuf, gchar** keys, gchar** values, GError** error)
{
    return save_to_callback(write_to_file, file, pixbuf, keys, values, error);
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
const char* mime_types[] = {MIRVANE_SPRITE_MIME_TYPE, nullptr};

} // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module)
{
    module->load = load;
    module->begin_load = begin_load;
    module->stop_load = stop_load;
    module->load_increment = load_increment;
    module->save = save;
    module->save_to_callback = save_to_callback;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info)
{
    info->name = const_cast<gchar*>("riscos-sprite");
    info->signature = signature;
    info->domain = const_cast<gchar*>("mirvane");
    info->description = const_cast<gchar*>(image_name);
    info->mime_types = const_cast<gchar**>(mime_types);
    info->extensions = const_cast<gchar**>(sprite_words);
    // Each load has its own context and the add-on keeps no state between
    // translations, so loads may run on several threads at once.
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE | GDK_PIXBUF_FORMAT_WRITABLE;
    info->license = const_cast<gchar*>("MIT");
}
}
