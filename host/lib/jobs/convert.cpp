// SPDX-License-Identifier: MIT
#include "convert.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include <File.h>
#include <SpriteType.h>
#include <TranslatorFormats.h>

#include "bitmap_png.h"
#include "output_file.h"
#include "prepared_sprite.h"
#include "recording_stream.h"
#include "refusal.h"

namespace {

// Turns a sprite stream into a raw bitmap or a PNG through the add-on, and makes the names such
// output is written under. Both formats share one path: prepare_sprite judges and readies the
// sprite before any output is opened, translate_prepared runs the add-on with a RecordingStream
// over the target, and the output file is committed last, so an earlier return leaves it
// uncommitted. For PNG an encoder sits between the add-on and that recording stream. The name
// helpers work on text alone and touch no file.
bool ends_with_nocase(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test comes first: without it a name shorter than the tail would be compared from
    // before its start.
    return s.size() >= n && ::strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

} // namespace

out_format format_of_name(const std::string& out)
{
    // "-" has no such ending and so comes out as bits, the one format convert_stream sends to
    // standard output.
    return ends_with_nocase(out, ".png") ? out_format::png : out_format::bits;
}

std::string output_name_for(const std::string& input, out_format format)
{
    const size_t slash = input.rfind('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    for (const char* ending : sprite_endings) {
        // Only the first ending that fits is cut, so a name with two keeps the other.
        if (!ends_with_nocase(base, ending)) continue;
        base.resize(base.size() - std::strlen(ending));
        break;
    }
    // "dir/" leaves nothing after its slash and becomes "_.png".
    if (base.empty()) base = "_";
    return base + (format == out_format::png ? ".png" : ".bits");
}

std::string sprite_output_name(const std::string& input, const sprite_entry& sprite, size_t count,
                               out_format format)
{
    std::string stem = output_name_for(input, format);
    const std::string ending = format == out_format::png ? ".png" : ".bits";
    stem.resize(stem.size() - ending.size());
    // Digits of the largest index: with 12 sprites that is 11, two digits, so index 3 becomes
    // "03". A count of 0 is kept from wrapping.
    const size_t width = std::to_string(count > 0 ? count - 1 : 0).size();
    std::string index = std::to_string(sprite.index);
    if (index.size() < width) index.insert(0, width - index.size(), '0');
    return stem + "-" + index + "-" + safe_file_name(sprite.name) + ending;
}

result convert_stream(const AddOn& translator, BPositionIO& stream, const std::string& in_name,
                      const std::string& out, out_format format, uint64 budget, at_target rule)
{
    // The add-on's copy of the words and its one bitmap: PNG rows are
    // encoded as they come.
    // The raw stream is the add-on's own translation; PNG shows the colours
    // RISC OS does.
    prepared_sprite sprite;
    handing how;
    how.shown = format == out_format::png;
    if (result r = prepare_sprite(translator, stream, in_name, budget, how, &sprite); r.what != outcome::ok)
        return r;

    // The raw stream goes straight into the output file or standard output.
    if (format == out_format::bits) {
        const bool to_stdout = out == "-";
        const std::string out_name = to_stdout ? "standard output" : out;
        StandardOutput standard_output;
        OutputFile file;
        if (!to_stdout)
            if (const int error = file.Open(out, rule))
                return fail(outcome::write_failed, out, file.Reason(error));
        RecordingStream destination(to_stdout ? static_cast<BPositionIO&>(standard_output) : file.Stream());
        // Standard output has nothing to commit, so it returns here even on success.
        if (result r = translate_prepared(translator, sprite, destination, destination, out_name);
            r.what != outcome::ok || to_stdout)
            return r;
        if (const int error = file.Commit()) return fail(outcome::write_failed, out, file.Reason(error));
        return {};
    }

    // PNG: the add-on writes into a stream that encodes rows as they come,
    // so the bitmap is never held twice.
    OutputFile file;
    if (const int error = file.Open(out, rule)) return fail(outcome::write_failed, out, file.Reason(error));
    RecordingStream destination(file.Stream());
    const png_sink sink = [&](const void* bytes, size_t n) {
        return destination.Write(bytes, n) == ssize_t(n);
    };
    PngStream png(sink, sprite.extent.shape);
    png.SetAlpha(&sprite.handed.Alpha());
    if (result r = translate_prepared(translator, sprite, png, destination, out,
                                      [&] {
                                          // A failed file write also stops the encoder, so it is
                                          // asked about first; otherwise a full disk would be told
                                          // as a fault of the image.
                                          if (destination.WriteFailed())
                                              return translate_failure(*sprite.in, in_name, destination, out);
                                          return fail(png.Failure(), in_name, png.Error());
                                      });
        r.what != outcome::ok)
        return r;
    // Finish can still fail, so it comes before Commit: a PNG it refuses must not replace the
    // file.
    if (result r = png.Finish(); r.what != outcome::ok) return named(r, in_name);
    if (const int commit_error = file.Commit())
        return fail(outcome::write_failed, out, file.Reason(commit_error));
    return {};
}

result convert_file(const AddOn& translator, const std::string& in, const std::string& out, out_format format,
                    uint64 budget)
{
    BFile file(in.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK) return fail(outcome::unreadable, in, reason_of(file.LastErrno()));
    return convert_stream(translator, file, in, out, format, budget);
}
