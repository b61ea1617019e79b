// SPDX-License-Identifier: MIT
#include "sprite_writer.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>

#include "FileWords.h"
#include "SpriteLayout.h"
#include "SpriteRules.h"
#include "diagnosis.h"
#include "refusal_rules.h"
#include "sprite_file.h"

namespace {

constexpr uint32 word_bits = WORD_BITS, word_bytes = FILE_WORD_BYTES;

// Writes `width` values of `bpp` bits from `value(x)` as a row of whole
// words, a word at a time so that nothing beside the output grows with
// the width.
template <typename Value> void put_row(unsigned char* out, uint32 width, uint32 bpp, Value value)
{
    // At 8 bits a word takes 4 pixels, so a row of 10 goes out as groups of 4, 4 and 2. The unused
    // high bits of the last word are zero, because pack_sprite_row clears the word first.
    const uint32 per_word = pixels_per_word(bpp);
    uint32 values[word_bits];
    for (uint32 x = 0; x < width; x += per_word) {
        const uint32 n = std::min(per_word, width - x);
        for (uint32 k = 0; k < n; ++k) values[k] = value(x + k);
        uint32 word;
        pack_sprite_row(values, n, bpp, &word);
        // Stored low byte first whatever the host's own byte order.
        put_le32(out, word), out += word_bytes;
    }
}

uint32 palette_bytes_of(const sprite_image& s)
{
    return uint32(s.palette.size()) * PALETTE_ENTRY_BYTES;
}

} // namespace

// The leftmost pixel takes the lowest bits: values 1, 2, 3 at 4 bits pack to 0x321. `words` needs
// room for words_for_pixels(width, bpp) words, and `bpp` must divide the word size, as a pixel is
// never split across two words.
void pack_sprite_row(const uint32* values, uint32 width, uint32 bpp, uint32* words)
{
    // Cuts each value to its depth, so one that is too large cannot spill into the pixels beside
    // it.
    const uint32 field = pixel_mask_of(bpp);
    // The pixels are ORed in, so the words must start at zero; this also zeroes the padding at the
    // row's end.
    std::fill_n(words, size_t(words_for_pixels(width, bpp)), 0u);
    for (uint32 x = 0; x < width; ++x) {
        // Counted in 64 bits because a wide row can pass 32: 2^27 pixels at 32 bits is already
        // 2^32.
        const uint64 bit = uint64(x) * bpp;
        words[size_t(bit / word_bits)] |= (values[x] & field) << (bit % word_bits);
    }
}

namespace {

// `bytes` as a sprite name: 1 to 12 of them, in lower case, no control
// character or space, from 0x80 on only with `latin1`; `shown` is the name
// as the caller gave it, for `why`.
bool checked_name(const std::string& bytes, const std::string& shown, bool latin1, std::string* name,
                  std::string* why)
{
    if (bytes.empty()) {
        *why = "a sprite name cannot be empty";
        return false;
    }
    if (bytes.size() > sprite_name_chars) {
        *why = "a sprite name holds at most " + std::to_string(sprite_name_chars) + " characters, '" + shown +
               "' has " + std::to_string(bytes.size());
        return false;
    }
    // Lies above 127, so the Latin-1 case would let it through unless it were tested by itself.
    constexpr unsigned char no_break_space = 0xA0;
    // Lowered in a copy, so `name` keeps its old value when a later character is refused.
    std::string out = bytes;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Names end at a control character and tools split them at
        // spaces; beyond ASCII, only a name given as text says which
        // character a byte stands for.
        if (u <= ' ' || u == 127 || u == no_break_space || (u > 127 && !latin1)) {
            *why = latin1 ? "a sprite name holds only printable characters other than spaces"
                          : "a sprite name holds only printable ASCII characters other than space";
            return false;
        }
        c = char(std::tolower(u));
    }
    *name = out;
    return true;
}

} // namespace

result sprite_name_of(const std::string& wanted, std::string* name)
{
    std::string why;
    if (!checked_name(wanted, wanted, false, name, &why)) return unnamed(outcome::unsupported, why);
    return {};
}

// Converts before checking, so the limit of 12 counts bytes of RISC OS Latin-1 and not those of
// `text`, while a refusal still quotes `text` as it was given.
result sprite_name_of_text(const std::string& text, std::string* name)
{
    std::string bytes, why;
    if (!riscos_latin1_of(text, &bytes))
        return unnamed(outcome::unsupported, "a sprite name holds only characters of RISC OS Latin-1");
    if (!checked_name(bytes, text, true, name, &why)) return unnamed(outcome::unsupported, why);
    return {};
}

// Compares with the same tolower that checked_name applies, so a stored name matches however the
// other is capitalised. The casts matter: tolower is undefined for a negative char.
bool same_sprite_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Rows of image and mask are each padded to whole words: 10 pixels at 8 bits are 80 bits, so 3
// words or 12 bytes, and 4 such rows take 48. The sum is kept in 64 bits so that
// sprite_size_problem can compare it before anything narrows it.
uint64 sprite_size_of(uint64 width, uint64 height, uint32 bpp, uint32 palette_entries, mask_kind mask)
{
    const uint64 image = words_for_pixels(width, bpp) * word_bytes * height;
    const uint64 mask_bytes =
        mask == mask_kind::none ? 0 : words_for_pixels(width, mask_bpp_of(mask, bpp)) * word_bytes * height;
    return SPRITE_PALETTE_OFFSET + uint64(palette_entries) * PALETTE_ENTRY_BYTES + image + mask_bytes;
}

std::string sprite_size_problem(uint64 width, uint64 height, uint32 bpp, uint32 palette_entries,
                                mask_kind mask)
{
    // The dimensions are judged first, so a size is worked out only for those that pass.
    if (const broken_rule broken = bitmap_size_rule(width, height); broken.which != rule::none)
        return rule_text(broken);
    const uint64 size = sprite_size_of(width, height, bpp, palette_entries, mask);
    if (size > max_sprite_bytes)
        return std::to_string(width) + " x " + std::to_string(height) + " pixels at " + std::to_string(bpp) +
               " bits would take " + std::to_string(size) +
               " bytes, more than a sprite file's 32-bit offsets reach";
    return {};
}

// Offsets count from the next_offset word, where the sprite starts. The narrowing to 32 bits holds
// only for a sprite that sprite_size_problem has accepted, so that check comes first in
// begin_sprite.
sprite_layout layout_of(const sprite_image& s)
{
    sprite_layout layout;
    layout.size = sprite_size_of(s.width, s.height, s.bpp, uint32(s.palette.size()), s.mask);
    layout.image_offset = SPRITE_PALETTE_OFFSET + palette_bytes_of(s);
    layout.image_row = words_for_pixels(s.width, s.bpp) * word_bytes;
    const bool masked = s.mask != mask_kind::none;
    // A mask offset equal to the image offset is how the format says there is no mask.
    layout.mask_offset =
        masked ? uint32(layout.image_offset + layout.image_row * s.height) : layout.image_offset;
    layout.mask_row = masked ? words_for_pixels(s.width, mask_bpp_of(s.mask, s.bpp)) * word_bytes : 0;
    return layout;
}

void put_sprite_header(const sprite_image& s, unsigned char* p)
{
    const sprite_layout layout = layout_of(s);
    // The last bit used in a row's final word: 10 pixels at 8 bits give (80 - 1) % 32 = 15. A
    // width of 0 would wrap round here, which is why begin_sprite refuses it.
    const uint32 bits = uint32((uint64(s.width) * s.bpp - 1) % word_bits);
    // next_offset, then the name and the fields from width_words on, as
    // they stand in the file's own header.
    constexpr size_t sprite_at = offsetof(spr_hdr, next_offset);
    // Clears everything up to the image, which also pads a short name with zeros.
    std::memset(p, 0, layout.image_offset);
    put_le32(p, uint32(layout.size));
    std::memcpy(p + SPRITE_NAME_OFFSET, s.name.data(), s.name.size());
    // In the order of the file's header, with width in words and height both stored less one: 3
    // words a row are written as 2. The zero is the first bit used, as rows start on a word
    // boundary.
    const uint32 fields[] = {uint32(words_for_pixels(s.width, s.bpp) - 1),
                             s.height - 1,
                             0,
                             bits,
                             layout.image_offset,
                             layout.mask_offset,
                             s.mode};
    // spr_hdr counts from before next_offset while `p` points at it, so the difference is taken
    // off.
    size_t field = offsetof(spr_hdr, width_words) - sprite_at;
    for (uint32 f : fields) put_le32(p + field, f), field += word_bytes;
    // Each colour twice, as RISC OS writes it: the second word would be
    // the flashing colour.
    for (uint32 colour : s.palette) {
        put_le32(p + field, colour), put_le32(p + field + word_bytes, colour);
        field += PALETTE_ENTRY_BYTES;
    }
}

void put_image_row(const sprite_image& s, const uint32* values, unsigned char* out)
{
    put_row(out, s.width, s.bpp, [values](uint32 x) { return values[x]; });
}

// An alpha mask stores the values as they are; the other kinds turn a nonzero value into a pixel
// with all its bits set, such as 255 at 8 bits or 1 at 1 bit.
void put_mask_row(const sprite_image& s, const uint8* mask, unsigned char* out)
{
    const uint32 mbpp = mask_bpp_of(s.mask, s.bpp);
    const uint32 opaque = pixel_mask_of(mbpp);
    put_row(out, s.width, mbpp, [&](uint32 x) -> uint32 {
        if (s.mask == mask_kind::alpha) return mask[x];
        return mask[x] != 0 ? opaque : 0;
    });
}

// Must come before any put_sprite_row: it sizes `out` and writes the header and palette. Whatever
// `out` held is replaced, and the `at` bytes before the sprite are left zero for the caller to
// fill.
result begin_sprite(const sprite_image& s, size_t at, std::vector<unsigned char>* out)
{
    // put_sprite_header copies the name and palette without checking their length, so the limits
    // are enforced here.
    if (s.width == 0 || s.height == 0 || s.name.size() > SPRITE_NAME_SIZE || s.palette.size() > PALETTE_SIZE)
        return unnamed(outcome::too_large, "the sprite is not whole");
    if (const std::string why =
            sprite_size_problem(s.width, s.height, s.bpp, uint32(s.palette.size()), s.mask);
        !why.empty())
        return unnamed(outcome::too_large, why);
    // A failed allocation becomes a result, so callers need not catch it.
    try {
        out->assign(at + size_t(layout_of(s).size), 0);
    } catch (const std::bad_alloc&) {
        return unnamed(outcome::no_memory, no_memory_text);
    }
    put_sprite_header(s, out->data() + at);
    return {};
}

// `sprite` points at the sprite's next_offset word, not at the start of a file. Each row's place
// comes from `y` alone, so rows may come in any order, and `mask` is not read when the sprite has
// none.
void put_sprite_row(const sprite_image& s, uint32 y, const uint32* values, const uint8* mask,
                    unsigned char* sprite)
{
    const sprite_layout layout = layout_of(s);
    put_image_row(s, values, sprite + layout.image_offset + layout.image_row * y);
    if (s.mask != mask_kind::none) put_mask_row(s, mask, sprite + layout.mask_offset + layout.mask_row * y);
}

result write_sprite(const sprite_image& s, std::vector<unsigned char>* out)
{
    // The rows below are taken by pointer arithmetic, so both arrays must hold exactly width times
    // height values.
    const size_t pixels = size_t(s.width) * s.height;
    if (s.pixels.size() != pixels || (s.mask != mask_kind::none && s.mask_values.size() != pixels))
        return unnamed(outcome::too_large, "the sprite is not whole");
    if (result r = begin_sprite(s, 0, out); r.what != outcome::ok) return r;
    for (uint32 y = 0; y < s.height; ++y)
        put_sprite_row(s, y, s.pixels.data() + size_t(y) * s.width,
                       s.mask == mask_kind::none ? nullptr : s.mask_values.data() + size_t(y) * s.width,
                       out->data());
    return {};
}
