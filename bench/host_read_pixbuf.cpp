// SPDX-License-Identifier: MIT
// The gdk-pixbuf host's read, as a GTK program makes it.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "host_reads.h"

namespace {

// What gdk-pixbuf reads a file or stream in.
constexpr size_t piece_bytes = 65536;

// Takes over `error` and frees it once the text is copied, so the caller must not use the pointer
// again.
std::string message_of(GError* error)
{
    const std::string text = error != nullptr ? error->message : "the loader failed without saying why";
    if (error != nullptr) g_error_free(error);
    return text;
}

} // namespace

read_outcome read_with_pixbuf(const std::string& path, ReadFigures* figures)
{
    read_outcome got;
    // The library's types made, as in any GTK program before its first
    // image.
    g_type_class_unref(g_type_class_ref(GDK_TYPE_PIXBUF_LOADER));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        got.error = path + ": " + std::strerror(errno);
        return got;
    }
    // Allocated and filled before Start, so the buffer is not part of what is measured.
    std::vector<unsigned char> piece(piece_bytes);
    if (!figures->Start(&got.error)) {
        ::close(fd);
        return got;
    }
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("riscos-sprite", &error);
    bool ok = loader != nullptr;
    while (ok) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            got.error = path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        // A refused piece sets `error` and ends the loop, while a failed read fills got.error
        // instead.
        ok = gdk_pixbuf_loader_write(loader, piece.data(), size_t(n), &error);
    }
    // A loader has to be closed before its last reference goes, even after a failure, so the call
    // stands before `&& ok`. `error` is passed only while still unset, because a GError must not
    // be set twice.
    if (loader != nullptr) ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
    // The loader owns this pixbuf, so its size is read before the loader is released below.
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // Stopped while the loader still holds the image, before any clearing up.
    figures->Stop();
    ::close(fd);
    if (pixbuf != nullptr) {
        got.width = uint32(gdk_pixbuf_get_width(pixbuf));
        got.height = uint32(gdk_pixbuf_get_height(pixbuf));
    } else if (got.error.empty()) {
        got.error = message_of(error);
        // message_of has freed it; cleared so that the next line does not free it again.
        error = nullptr;
    }
    if (error != nullptr) g_error_free(error);
    if (loader != nullptr) g_object_unref(loader);
    return got;
}

read_outcome read_with_pixbuf_file(const std::string& path, ReadFigures* figures)
{
    read_outcome got;
    g_type_class_unref(g_type_class_ref(GDK_TYPE_PIXBUF_LOADER));
    if (!figures->Start(&got.error)) return got;
    GError* error = nullptr;
    // Here the library opens the file and chooses the loader itself, and the caller owns the
    // pixbuf, hence the unref at the end.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    figures->Stop();
    if (pixbuf == nullptr) {
        got.error = message_of(error);
        return got;
    }
    got.width = uint32(gdk_pixbuf_get_width(pixbuf));
    got.height = uint32(gdk_pixbuf_get_height(pixbuf));
    g_object_unref(pixbuf);
    return got;
}
