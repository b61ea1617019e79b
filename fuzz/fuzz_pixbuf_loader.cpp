// SPDX-License-Identifier: MIT
// Arbitrary bytes through the gdk-pixbuf loader, loaded by name as
// gdk-pixbuf loads it: fed whole, in chunks, a byte at a time and from a
// file in memory and from a real one, every way must give the same pixels
// or the same kind of error.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

GdkPixbufModule module;

struct outcome {
    bool ok = false;
    int code = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    bool operator==(const outcome& o) const
    {
        return ok == o.ok && code == o.code && width == o.width && height == o.height && pixels == o.pixels;
    }
};

void take(GdkPixbuf* pixbuf, outcome* out)
{
    out->ok = true;
    out->width = gdk_pixbuf_get_width(pixbuf);
    out->height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < out->height; ++y)
        out->pixels.insert(out->pixels.end(), p + size_t(y) * size_t(stride),
                           p + size_t(y) * size_t(stride) + size_t(out->width) * 4);
}

// The pixbuf is announced before its rows are written, as gdk-pixbuf's
// own loaders do: it is kept, and read once the load ended.
void prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data)
{
    auto** kept = static_cast<GdkPixbuf**>(data);
    if (*kept != nullptr) std::abort(); // announced twice
    *kept = GDK_PIXBUF(g_object_ref(pixbuf));
}

void failed(GError* error, outcome* out)
{
    out->ok = false;
    out->code = error != nullptr ? error->code : -1;
    out->pixels.clear();
    if (error != nullptr) g_error_free(error);
}

outcome fed(const uint8_t* data, size_t size, size_t piece)
{
    outcome out;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = nullptr;
    gpointer context = module.begin_load(nullptr, prepared, nullptr, &pixbuf, &error);
    bool ok = true;
    for (size_t at = 0; ok && at < size; at += piece)
        ok = module.load_increment(context, data + at, guint(std::min(piece, size - at)), &error);
    if (!ok) {
        // gdk-pixbuf still ends a load that failed, without asking for an error.
        module.stop_load(context, nullptr);
        failed(error, &out);
    } else if (!module.stop_load(context, &error)) {
        failed(error, &out);
    } else if (pixbuf != nullptr) {
        take(pixbuf, &out);
    }
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    if (!out.ok && error == nullptr && out.code == 0) out.code = -1;
    return out;
}

// From a file in memory, which is gathered as it is read, or from a real
// one, which is read where the sprite lies.
outcome from_file(const uint8_t* data, size_t size, bool real)
{
    outcome out;
    FILE* file = real ? std::tmpfile() : fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) std::abort();
    if (real && (std::fwrite(data, 1, size, file) != size || std::fseek(file, 0, SEEK_SET) != 0))
        std::abort();
    GError* error = nullptr;
    GdkPixbuf* pixbuf = module.load(file, &error);
    std::fclose(file);
    if (pixbuf != nullptr) {
        take(pixbuf, &out);
        g_object_unref(pixbuf);
    } else {
        failed(error, &out);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    void* image = dlopen(MIRVANE_PIXBUF_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    auto* fill_vtable = image != nullptr
                            ? reinterpret_cast<void (*)(GdkPixbufModule*)>(dlsym(image, "fill_vtable"))
                            : nullptr;
    if (fill_vtable == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", MIRVANE_PIXBUF_MODULE_PATH, dlerror());
        std::abort();
    }
    fill_vtable(&module);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty load is gdk-pixbuf's to refuse before any module sees it.
    if (size == 0) return 0;
    const outcome whole = fed(data, size, size);
    const outcome ways[] = {fed(data, size, 61), fed(data, size, 1), from_file(data, size, false),
                            from_file(data, size, true)};
    for (const outcome& way : ways)
        if (!(way == whole)) {
            std::fprintf(stderr, "the feeds disagree: whole %d/%d, other %d/%d\n", whole.ok, whole.code,
                         way.ok, way.code);
            std::abort();
        }
    return 0;
}
