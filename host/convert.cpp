/*
 * Turns sprite data into a PNG file or a raw bitmap stream through a translator add-on, and holds
 * helpers for naming and reading files. convert_file opens the input and refuses folders, then
 * convert_stream has the add-on identify the data and translate it along one of three routes:
 * straight into an output file, through memory to standard output, or through a stream that
 * encodes PNG rows. An output file is committed only after translation has succeeded. Failures
 * come back as a result, whose outcome exit_code_of maps to an exit code.
 */
#include "convert.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <File.h>
#include <TranslatorFormats.h>

#include "bitmap_png.h"
#include "output_file.h"

namespace {

const char not_sprite_text[] = "not a sprite this translator accepts";

result fail(outcome what, const std::string& name, const std::string& why)
{
    return result{what, name + ": " + why};
}

std::string reason_of(int error)
{
    // The error may be 0 when a call failed without setting it; EIO then avoids a message that
    // reports success.
    return std::strerror(error != 0 ? error : EIO);
}

bool ends_with_nocase(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && ::strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

bool write_all(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // write may take only part of the data, so the loop goes on from where it stopped. A
        // return of 0 counts as failure, or the loop could run forever.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Why the add-on could not read data that Identify accepted.
result read_failure(BPositionIO& in, const std::string& in_name)
{
    // Only a BFile is asked for its errno; with other streams, or with no error recorded, the data
    // is taken to have ended early.
    auto* file = dynamic_cast<BFile*>(&in);
    if (file != nullptr && file->LastErrno() != 0)
        return fail(outcome::unreadable, in_name, reason_of(file->LastErrno()));
    return fail(outcome::truncated, in_name, "truncated");
}

} // namespace

int exit_code_of(outcome what)
{
    switch (what) {
    case outcome::ok:
        return 0;
    case outcome::write_failed:
        return 3;
    default:
        return 1;
    }
}

out_format format_of_name(const std::string& out)
{
    return ends_with_nocase(out, ".png") ? out_format::png : out_format::bits;
}

std::string output_name_for(const std::string& input, out_format format)
{
    const size_t slash = input.rfind('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    if (ends_with_nocase(base, ",ff9") || ends_with_nocase(base, ".spr")) base.resize(base.size() - 4);
    // "pics/cat,ff9" becomes "cat.png"; ".spr" or a path ending in a slash leaves nothing, so "_"
    // keeps the name from being just an ending.
    if (base.empty()) base = "_";
    return base + (format == out_format::png ? ".png" : ".bits");
}

result convert_stream(const addon& translator, BPositionIO& in, const std::string& in_name,
                      const std::string& out, out_format format)
{
    translator_info info;
    in.Seek(0, SEEK_SET);
    if (translator.identify(&in, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP) != B_OK)
        return fail(outcome::not_sprite, in_name, not_sprite_text);

    // The raw stream goes straight into the output file.
    if (format == out_format::bits && out != "-") {
        output_file file;
        if (const int error = file.Open(out)) return fail(outcome::write_failed, out, reason_of(error));
        in.Seek(0, SEEK_SET);
        const status_t status =
            translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &file.Stream());
        // B_NO_TRANSLATOR here blames the input, although identify had accepted it; other errors
        // are put down to the output.
        if (status == B_NO_TRANSLATOR) return read_failure(in, in_name);
        if (status != B_OK) return fail(outcome::write_failed, out, reason_of(file.Stream().LastErrno()));
        if (const int error = file.Commit()) return fail(outcome::write_failed, out, reason_of(error));
        return {};
    }

    in.Seek(0, SEEK_SET);
    if (out == "-") {
        // Held whole in memory, so nothing reaches standard output unless the translation
        // succeeds.
        BMallocIO bitmap;
        const status_t status = translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &bitmap);
        if (status == B_NO_TRANSLATOR) return read_failure(in, in_name);
        if (status != B_OK) return fail(outcome::no_memory, in_name, "out of memory");
        if (!write_all(STDOUT_FILENO, bitmap.Buffer(), bitmap.BufferLength()))
            return fail(outcome::write_failed, "standard output", reason_of(errno));
        return {};
    }

    // PNG: the add-on writes into a stream that encodes rows as they come,
    // so the bitmap is never held twice.
    output_file file;
    if (const int error = file.Open(out)) return fail(outcome::write_failed, out, reason_of(error));
    bool sink_failed = false;
    const png_sink sink = [&](const void* bytes, size_t n) {
        if (file.Stream().Write(bytes, n) == ssize_t(n)) return true;
        sink_failed = true;
        return false;
    };
    png_stream png(sink);
    const status_t status = translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &png);
    if (status == B_NO_TRANSLATOR) return read_failure(in, in_name);
    std::string error;
    // A failed write cuts the PNG short, so it is tested before Finish, whose failure would be
    // blamed on the input.
    if (sink_failed) return fail(outcome::write_failed, out, reason_of(file.Stream().LastErrno()));
    if (!png.Finish(&error)) return fail(outcome::unsupported, in_name, error);
    if (status != B_OK) return fail(outcome::no_memory, in_name, "out of memory");
    if (const int commit_error = file.Commit()) return fail(outcome::write_failed, out, reason_of(commit_error));
    return {};
}

result convert_file(const addon& translator, const std::string& in, const std::string& out, out_format format)
{
    BFile file(in.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK) return fail(outcome::unreadable, in, reason_of(file.LastErrno()));
    struct stat st;
    // POSIX lets a folder be opened for reading, so the open alone does not refuse one.
    if (::stat(in.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(outcome::unreadable, in, reason_of(EISDIR));
    return convert_stream(translator, file, in, out, format);
}

bool read_whole_file(const std::string& name, std::vector<unsigned char>* data, std::string* error)
{
    BFile file(name.c_str(), B_READ_ONLY);
    off_t64 size = 0;
    if (file.InitCheck() != B_OK || file.GetSize(&size) != B_OK) {
        *error = std::strerror(file.LastErrno() != 0 ? file.LastErrno() : EIO);
        return false;
    }
    data->resize(size_t(size));
    const ssize_t got = file.ReadAt(0, data->data(), data->size());
    if (got < 0) {
        *error = std::strerror(file.LastErrno() != 0 ? file.LastErrno() : EIO);
        return false;
    }
    // The file may have shrunk since its size was taken; the unused tail goes, and an empty file
    // gives empty data and true.
    data->resize(size_t(got));
    return true;
}
