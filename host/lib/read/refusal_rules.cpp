// SPDX-License-Identifier: MIT
#include "refusal_rules.h"

#include <cstddef>

#include "FileWords.h"
#include "sprite_file.h"

namespace {

// Every rule's words and its few words for a small space, the rule's
// numbers standing in for each "{}" in order: the one place they are made.
struct rule_words {
    rule which;
    const char* words;
    // May hold "{}" too, filled from the same numbers, starting again at the first.
    const char* brief;
};

// The order of "{}" in an entry must match the order in which the rule's values are stored. The
// table is searched by rule, so the order of its entries is free.
const rule_words rule_table[] = {
    {rule::short_header, "the file ends at byte {}, before the {} bytes of a sprite's header", "too short"},
    {rule::first_offset, "the first sprite is not at offset 16", "first sprite not at offset 16"},
    {rule::unknown_mode, "mode {} is no screen mode this translator reads", "unknown mode {}"},
    {rule::text_mode, "mode {} has no pixels (a text mode)", "text mode {}"},
    {rule::sprite_type, "sprite type {} is no sprite type this translator reads", "sprite type {}"},
    {rule::jpeg_type, "sprite type {} holds JPEG data, which this translator does not read", "JPEG sprite"},
    {rule::ycbcr_type, "sprite type {} holds YCbCr data, which this translator does not read",
     "YCbCr sprite"},
    {rule::first_bit, "first_bit {} names no bit of a word (0\u201331)", "first_bit out of range"},
    {rule::last_bit, "last_bit {} names no bit of a word (0\u201331)", "last_bit out of range"},
    {rule::empty_row, "first_bit {} and last_bit {} leave its rows no pixel", "rows without pixels"},
    {rule::long_side, "{} x {} pixels: a bitmap stream states no side longer than 16777216", "too large"},
    {rule::palette_bytes, "the palette takes {} bytes, more than 2048", "palette too large"},
    {rule::larger, "next_offset {} says the sprite is larger than its header and planes ({})",
     "size disagrees"},
    {rule::smaller, "next_offset {} says the sprite is smaller than its header and planes ({})",
     "size disagrees"},
    {rule::output_size, "{} x {} pixels would make a bitmap stream of more than 4 GiB", "too large"},
    {rule::palette_entries, "the palette holds {} entries; an 8-bit sprite needs 16, 64 or 256",
     "palette of {} entries"},
};

// Copies the words, putting the next value at each "{}": "mode {} has no pixels" with 7 gives
// "mode 7 has no pixels". Only two values exist, so a third "{}" would be copied as it stands.
// Looking at p[1] stays inside the string, since p[0] is not its end.
std::string filled(const char* words, const uint64 (&values)[2])
{
    std::string out;
    size_t next = 0;
    for (const char* p = words; *p != '\0'; ++p) {
        if (p[0] == '{' && p[1] == '}' && next < 2) {
            out += std::to_string(values[next++]);
            // Steps over the opening brace; the loop's own step passes the closing one.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

std::string rule_text(const broken_rule& broken)
{
    for (const rule_words& r : rule_table)
        if (r.which == broken.which) return filled(r.words, broken.values);
    // A rule without an entry in the table, such as rule::none, gives empty text.
    return {};
}

result refused(const broken_rule& broken, const std::string& name)
{
    for (const rule_words& r : rule_table) {
        if (r.which != broken.which) continue;
        return result{outcome::not_sprite, name + ": " + filled(r.words, broken.values),
                      filled(r.brief, broken.values)};
    }
    // A rule the table does not list is still a refusal, told with the name alone.
    return fail(outcome::not_sprite, name);
}

broken_rule stream_broken_rule(BPositionIO& stream)
{
    unsigned char bytes[SPRITE_HEADER_SIZE];
    const ssize_t got = stream.ReadAt(0, bytes, sizeof bytes);
    spr_hdr header;
    // A failed read tells nothing of the header, so no rule is named and the caller falls back to
    // its general refusal.
    if (got < 0) return {};
    // Too short for a header, but long enough to show it is no sprite file.
    constexpr size_t first_offset_end = offsetof(spr_hdr, first_offset) + 4;
    // Judged before the length: a short file with another first offset is told by that offset, not
    // as a sprite cut off. With fewer bytes the field is not all there, and the file is called
    // short below.
    if (size_t(got) >= first_offset_end) {
        if (le32(bytes + offsetof(spr_hdr, first_offset)) != SPRITE_FIRST_OFFSET)
            return {rule::first_offset, {}};
    }
    if (!read_sprite_header(bytes, size_t(got), &header))
        return {rule::short_header, {uint64(got), SPRITE_HEADER_SIZE}};
    // What the add-on is handed has its mask at the image's depth.
    const mask_kind mask =
        header.mask_offset == header.image_offset ? mask_kind::none : mask_kind::image_depth;
    // The mask kind matters because the sizes are checked against the planes: a mask at the
    // image's depth adds a second plane as large as the image.
    return first_broken_rule(header, mask);
}
