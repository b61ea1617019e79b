// SPDX-License-Identifier: MIT
// The native build's counterpart of the web package's decode(): the first
// sprite of a file already in memory decoded by the host library into an
// RGBA image of its own, made new for each call or, with --reuse, one image
// written again each time, in one process. Prints the median milliseconds
// of the `--runs` calls after a first that warms it, for bench/web_bench.mjs
// to set beside decode().
//
//   decode_in_process [--runs N] [--reuse] FILE
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <DataIO.h>
#include <GraphicsDefs.h>

#include "decode.h"
#include "fresh_process.h"
#include "settings_override.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Milliseconds of one decoding into `image`, made new for the call when it
// is null; negative when it failed.
double decode_once(const AddOn& translator, const std::vector<char>& file, rgba_bitmap* image)
{
    const auto start = clock_type::now();
    BMemoryIO source(file.data(), file.size());
    rgba_bitmap made;
    if (decode_to_rgba(translator, source, "bench", image != nullptr ? image : &made).what != outcome::ok)
        return -1;
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    double idle = 0;
    const char* path = nullptr;
    bool reuse = false;
    for (int i = 1; i < argc; ++i) {
        const run_option option = read_run_option(argc, argv, &i, &runs, &idle);
        if (option == run_option::bad) return 2;
        if (option == run_option::none && std::strcmp(argv[i], "--reuse") == 0)
            reuse = true;
        else if (option == run_option::none)
            path = argv[i];
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: decode_in_process [--runs N] [--reuse] FILE\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    AddOn translator;
    const int32 full_colour = B_RGBA32;
    const result loaded =
        in ? load_addon_in_space(default_addon_path(), &full_colour, &translator) : result{};
    if (!in || loaded.what != outcome::ok) {
        std::fprintf(stderr, "decode_in_process: %s\n", !in ? path : loaded.message.c_str());
        return 1;
    }
    rgba_bitmap kept;
    rgba_bitmap* image = reuse ? &kept : nullptr;
    std::vector<double> after;
    for (int i = 0; i <= runs; ++i) {
        const double t = decode_once(translator, file, image);
        if (t < 0) {
            std::fprintf(stderr, "decode_in_process: %s cannot be decoded\n", path);
            return 1;
        }
        if (i > 0) after.push_back(t);
    }
    std::printf("%.2f\n", median(after));
    return 0;
}
