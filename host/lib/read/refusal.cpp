// SPDX-License-Identifier: MIT
#include "refusal.h"

#include "image_format.h"
#include "refusal_rules.h"

namespace {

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
