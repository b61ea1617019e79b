// SPDX-License-Identifier: MIT
#include "diagnosis.h"

namespace {

const char not_sprite_text[] = "not a sprite this translator accepts";

} // namespace

// The words always begin with the name: "a.spr" and "out of memory" make "a.spr: out of memory".
result fail(outcome what, const std::string& name, const std::string& why)
{
    return result{what, name + ": " + why};
}

int exit_code_of(outcome what)
{
    // Only a failed write has a code of its own; an outcome added later falls to 1.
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
    // Asked first, because a failed read would otherwise pass for a bad sprite.
    if (in.ReadFailed()) return fail(outcome::unreadable, in_name, "read error: " + in.ErrorText());
    return fail(outcome::not_sprite, in_name, not_sprite_text);
}

result translate_refusal(const RecordingStream& in, const std::string& in_name)
{
    if (in.ReadFailed()) return fail(outcome::unreadable, in_name, "read error: " + in.ErrorText());
    if (in.CameShort()) {
        // A probe past the end meets no byte at all: the stream's size says
        // where it ends.
        off_t64 end;
        // With a size of 100 and a probe that met nothing at 120, the message says 100. Where the
        // size is unknown, or larger than where reads ended, the reads are believed.
        if (in.GetSize(&end) != B_OK || end > in.EndFound()) end = in.EndFound();
        return fail(outcome::truncated, in_name,
                    "truncated: the file ends at byte " + std::to_string(end) + " but the sprite needs " +
                        std::to_string(in.EndWanted()) + " bytes");
    }
    return fail(outcome::not_sprite, in_name, not_sprite_text);
}

result translate_failure(const RecordingStream& out, const std::string& out_name, const std::string& in_name)
{
    // With no failed write on the output, memory is the cause left to name.
    if (out.WriteFailed()) return fail(outcome::write_failed, out_name, out.ErrorText());
    return fail(outcome::no_memory, in_name, "out of memory");
}
