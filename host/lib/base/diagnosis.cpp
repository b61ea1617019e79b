// SPDX-License-Identifier: MIT
#include "diagnosis.h"

#include <cerrno>
#include <cstring>

// Turns an outcome and its detail into the texts and codes that hosts show. fail() composes the
// full message, brief_of() supplies the short form, and the bare detail is stored beside both.
// That stored detail lets a failure made by unnamed() be worded afresh by named() once the caller
// knows what failed. Separate switches map the same outcomes to program-readable names and exit
// codes, so a new outcome needs a place in each.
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

} // namespace

// An ok outcome gives an empty result, whatever the name and detail. For no_memory the detail
// stays out of the message but is still kept in the result.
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
    return result{what, name + ": " + why, brief_of(what), detail};
}

result unnamed(outcome what, const std::string& detail)
{
    if (what == outcome::ok) return {};
    return result{what, detail, brief_of(what), detail};
}

result named(const result& r, const std::string& name)
{
    // Built from the detail, not the message, so a failure that already had a name gets the new
    // one instead of two prefixes.
    return fail(r.what, name, r.detail);
}

result truncation(const std::string& name, uint64 end, uint64 wanted)
{
    // For "a" with end 100 and wanted 140 the message reads "a: truncated: the file ends at byte
    // 100 but the sprite needs 140 bytes".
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
    // Every failure but write_failed counts as one of input, no_memory and too_large included.
    default:
        return 1;
    }
}

std::string reason_of(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}
