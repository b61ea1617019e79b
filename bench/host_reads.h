// SPDX-License-Identifier: MIT
// One sprite file read as each host reads it, in a process of its own:
// the host's program is started as it would be (its toolkit up, nothing of
// the project's loaded), then the read is measured from there, loading the
// add-on (and the host's module) on the way as a first read does.
#ifndef BENCH_HOST_READS_H
#define BENCH_HOST_READS_H

#include <chrono>
#include <string>

#include <SupportDefs.h>

// The figures of one read: what the process held when it started (the
// bare process), the most it held during it, and its wall time.
class ReadFigures {
  public:
    // The bare process, measured now; false when its peak cannot be
    // started again from here.
    bool Start(std::string* error);
    void Stop();

    long BareKib() const { return fBare; }
    long PeakKib() const { return fPeak; }
    double Seconds() const { return fSeconds; }

  private:
    long fBare = -1, fPeak = -1;
    double fSeconds = 0;
    std::chrono::steady_clock::time_point fStart;
};

// What a read gave: the image's size (none for a stream), or why it
// failed.
struct read_outcome {
    uint32 width = 0, height = 0;
    std::string error; // empty when it succeeded
};

using host_read_func = read_outcome (*)(const std::string& path, ReadFigures* figures);

// The command line's conversion into the raw bitmap stream on standard
// output, translated in full colour: the reference the hosts are put
// beside.
read_outcome read_with_cli(const std::string& path, ReadFigures* figures);

// A GdkPixbufLoader of the project's loader, found through the loaders
// cache GDK_PIXBUF_MODULE_FILE names, fed the file in the pieces
// gdk-pixbuf reads files in.
read_outcome read_with_pixbuf(const std::string& path, ReadFigures* figures);
// gdk_pixbuf_new_from_file, as most GTK programs open an image.
read_outcome read_with_pixbuf_file(const std::string& path, ReadFigures* figures);

// QImageReader on the file's name, the plugin found through
// QT_PLUGIN_PATH.
read_outcome read_with_qt(const std::string& path, ReadFigures* figures);

// The window's sheet of sprites opening the file, then decoding the first
// sprite's tile, or the sprite whole as the large view shows it, or both at
// once as the window does when it opens a file.
read_outcome read_with_window_tile(const std::string& path, ReadFigures* figures);
read_outcome read_with_window_shown(const std::string& path, ReadFigures* figures);
read_outcome read_with_window_opened(const std::string& path, ReadFigures* figures);

#endif
