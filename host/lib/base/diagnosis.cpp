// SPDX-License-Identifier: MIT
#include "diagnosis.h"

#include "image_format.h"
#include "refusal_rules.h"

const char no_memory_text[] = "out of memory";

namespace {

std::string brief_of(outcome what)
{
    switch (what) {
    case outcome::ok:
        return {};
    case outcome::unreadable:
        return "unreadable";
    case outcome::not_sprite:
        return "not a sprite";
    case outcome::truncated:
        return "truncated";
    case outcome::unsupported:
        return "cannot be converted";
    case outcome::no_memory:
        return no_memory_text;
    case outcome::too_large:
        return "too large";
    case outcome::write_failed:
        return "not written";
    }
    return {};
}

// What the file is, where it is another image format's: such a file
// breaks a rule of the header too, but its format is the news.
result diagnosed(const RecordingStream& in, const std::string& in_name)
{
    unsigned char head[image_signature_size];
    const ssize_t got = in.Source().ReadAt(0, head, sizeof head);
    const char* other = got > 0 ? other_image_format(head, size_t(got)) : nullptr;
    if (other != nullptr) return fail(outcome::not_sprite, in_name, other);
    const broken_rule broken = stream_broken_rule(in.Source());
    if (broken.which != rule::none) return refused(broken, in_name);
    return fail(outcome::not_sprite, in_name);
}

} // namespace

result fail(outcome what, const std::string& name, const std::string& detail)
{
    std::string why;
    switch (what) {
    case outcome::ok:
        return {};
    case outcome::not_sprite:
        why = "not a sprite this translator accepts";
        if (!detail.empty()) why += " (" + detail + ")";
        break;
    case outcome::no_memory:
        why = no_memory_text;
        break;
    case outcome::truncated:
        why = "truncated: " + detail;
        break;
    case outcome::too_large:
        why = "too large: " + detail;
        break;
    case outcome::unreadable:
    case outcome::unsupported:
    case outcome::write_failed:
        why = detail;
        break;
    }
    return result{what, name + ": " + why, brief_of(what)};
}

result truncation(const std::string& name, uint64 end, uint64 wanted)
{
    return fail(outcome::truncated, name,
                "the file ends at byte " + std::to_string(end) + " but the sprite needs " +
                    std::to_string(wanted) + " bytes");
}

const char* code_of(outcome what)
{
    switch (what) {
    case outcome::ok:
        return "ok";
    case outcome::unreadable:
        return "unreadable";
    case outcome::not_sprite:
        return "not_sprite";
    case outcome::truncated:
        return "truncated";
    case outcome::unsupported:
        return "unsupported";
    case outcome::no_memory:
        return "no_memory";
    case outcome::too_large:
        return "too_large";
    case outcome::write_failed:
        return "write_failed";
    }
    return "unknown";
}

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

result identify_refusal(const RecordingStream& in, const std::string& in_name)
{
    if (in.ReadFailed()) return fail(outcome::unreadable, in_name, "read error: " + in.ErrorText());
    return diagnosed(in, in_name);
}

result translate_refusal(const RecordingStream& in, const std::string& in_name)
{
    if (in.ReadFailed()) return fail(outcome::unreadable, in_name, "read error: " + in.ErrorText());
    if (in.CameShort()) {
        // A probe past the end meets no byte at all: the stream's size says
        // where it ends.
        off_t64 end;
        if (in.GetSize(&end) != B_OK || end > in.EndFound()) end = in.EndFound();
        return truncation(in_name, uint64(end), uint64(in.EndWanted()));
    }
    return diagnosed(in, in_name);
}

result translate_failure(const RecordingStream& in, const std::string& in_name, const RecordingStream& out,
                         const std::string& out_name)
{
    if (in.ReadFailed()) return fail(outcome::unreadable, in_name, "read error: " + in.ErrorText());
    if (out.WriteFailed()) return fail(outcome::write_failed, out_name, out.ErrorText());
    return fail(outcome::no_memory, in_name);
}
