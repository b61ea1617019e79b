// SPDX-License-Identifier: MIT
// What the tests that drive the gdk-pixbuf loader through gdk-pixbuf share:
// the loader cache that names the loader under test, and pixbufs read
// whole or fed in pieces, as RGBA. The loader is the build's, or the one
// MIRVANE_PIXBUF_MODULE names (an unpacked package's).
#ifndef TESTS_PIXBUF_SUPPORT_H
#define TESTS_PIXBUF_SUPPORT_H

#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "test_support.h"

std::string module_path();
std::string mime_package_path();

// gdk-pixbuf finds its loaders through a cache that names them; this one
// names ours alone, written before gdk-pixbuf first looks. It picks a
// loader for a file by its MIME type, so the project's MIME package goes
// into a database of the test's own, in front of the system's.
class LoaderCache : public ::testing::Environment {
  public:
    void SetUp() override;
    static inline const bytes setting = {'c', 'o', 'l', 'o', 'r', '_', 's', 'p',
                                         'a', 'c', 'e', ' ', '=', ' ', '4', '\n'};
    TempDir fDir, fConfig;
};

struct pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The pixbuf's pixels, which must be RGBA.
pixels of(GdkPixbuf* pixbuf);

// Feeds `data` to a loader in pieces of `piece` bytes; the error, if any,
// in `error`.
GdkPixbuf* load_in_pieces(const bytes& data, size_t piece, GError** error, const char* type = nullptr);

#endif
