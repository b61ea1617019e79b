// SPDX-License-Identifier: MIT
#include "sprite_reference.h"

#include "ShownPalettes.h"
#include "SpritePalettes.h"

namespace {

// Turns the bytes of a sprite file into names, sizes and RGBA pixels, and stops at the first
// broken rule with a reason in why. The reader checks the file header, then steps through the
// sprites back to back, each one's size leading to the next. For each it settles depth, width and
// palette, and checks where image and mask end before it fetches a pixel. Pixels and mask values
// both come through field, which does no bounds check of its own. Sprites read before a failure
// stay in out.
uint32_t le32(const bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The depth of old screen modes 0-28, 0 for those without one, and of the
// new format's sprite types 1-7.
const uint32_t old_mode_bpp[29] = {1, 2, 4, 0, 1, 2, 2, 0, 2, 4, 8, 2, 4, 8, 4,
                                   8, 4, 4, 1, 2, 4, 8, 0, 1, 8, 1, 2, 4, 8};
const uint32_t type_bpp[8] = {0, 1, 2, 4, 8, 16, 32, 32};

// `bpp` bits at bit `bit` of a row starting at byte `row`.
uint32_t field(const bytes& b, size_t row, uint64_t bit, uint32_t bpp)
{
    // Bit 37 of a row is bit 5 of its second word. The value comes from this one word, so a pixel
    // must not cross into the next.
    const uint32_t word = le32(b, row + size_t(bit / 32) * 4);
    const uint32_t value = word >> (bit % 32);
    // Shifting a 32-bit 1 by 32 is undefined, so a 32-bit pixel takes the word as it is.
    return bpp == 32 ? value : value & ((1u << bpp) - 1);
}

// Repeats the top three bits at the bottom so that the range is filled: 31 gives 248 | 7 = 255,
// and 16 gives 128 | 4 = 132.
uint8_t five_to_eight(uint32_t v)
{
    return uint8_t(v << 3 | v >> 2);
}

} // namespace

bool reference_read(const bytes& file, std::vector<written_sprite>* out, std::string* why)
{
    out->clear();
    // The comma sets why first and then returns false; the other refusals work the same way.
    if (file.size() < 12) return *why = "no file header", false;
    const uint32_t count = le32(file, 0);
    // Offsets in the header are 4 more than positions in the file: a first sprite right after the
    // 12-byte header is stated as 16.
    size_t at = le32(file, 4) - 4;
    const size_t free_at = le32(file, 8) - 4;
    if (free_at != file.size()) return *why = "the free offset is not the file's end", false;
    for (uint32_t n = 0; n < count; ++n) {
        if (at + 44 > file.size()) return *why = "a sprite header runs past the end", false;
        const uint32_t size = le32(file, at);
        if (size < 44 || at + size > file.size()) return *why = "a sprite runs past the end", false;
        written_sprite s;
        // A name of all 12 bytes has no closing zero, so the count ends the loop too.
        for (size_t k = 0; k < 12 && file[at + 4 + k] != 0; ++k) s.name += char(file[at + 4 + k]);
        const uint32_t words = le32(file, at + 16) + 1, first = le32(file, at + 24),
                       last = le32(file, at + 28);
        const uint32_t image = le32(file, at + 32), mask = le32(file, at + 36);
        s.height = le32(file, at + 20) + 1;
        s.mode = le32(file, at + 40);
        const uint32_t type = (s.mode >> 27) & 0xF;
        const bool alpha = type != 0 && (s.mode >> 31) != 0;
        s.bpp = type == 0 ? (s.mode < 29 ? old_mode_bpp[s.mode] : 0) : type_bpp[type];
        if (s.bpp == 0) return *why = "a mode without a depth", false;
        if (first >= 32 || last >= 32 || (type != 0 && first != 0)) return *why = "bad bit fields", false;
        // Takes off the unused bits at both ends of a row: 2 words with first 0 and last 15 at 4
        // bits give (64 - 0 - 16) / 4 = 12 pixels.
        s.width = (words * 32 - first - (31 - last)) / s.bpp;
        s.masked = mask != image;
        // Palette: pairs of words, or the depth's default.
        std::vector<rgb_triple> pal(256);
        // The palette fills the gap between the 44-byte header and the image: an image at 172
        // leaves 128 bytes, 16 entries.
        const uint32_t entries = image > 44 ? (image - 44) / 8 : 0;
        if (entries > 256) return *why = "a palette of more than 256 colours", false;
        for (uint32_t k = 0; k < entries; ++k) {
            const uint32_t w = le32(file, at + 44 + k * 8);
            if (w != le32(file, at + 48 + k * 8)) return *why = "a palette entry's two colours differ", false;
            pal[k] = {uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        }
        if (entries == 0 && s.bpp <= 8) {
            // RISC OS's own colours, as hosts that make RGBA show them.
            if (s.bpp == 1) std::copy(std::begin(shown_pal_1bpp), std::end(shown_pal_1bpp), pal.begin());
            if (s.bpp == 2) std::copy(std::begin(shown_pal_2bpp), std::end(shown_pal_2bpp), pal.begin());
            if (s.bpp == 4) std::copy(std::begin(shown_pal_4bpp), std::end(shown_pal_4bpp), pal.begin());
            if (s.bpp == 8) build_shown_8bpp(pal.data());
        } else if (s.bpp == 8 && entries == 16) {
            expand_16_to_256(pal.data());
        }
        // The mask: at the image's depth and layout in the old format, a
        // bit or (with bit 31) a byte a pixel in rows of whole words in the
        // new.
        const uint32_t mask_bpp = type == 0 ? s.bpp : alpha ? 8 : 1;
        // A new format mask has its own row length: 33 pixels at one bit need (33 + 31) / 32 = 2
        // words.
        const uint32_t mask_words = type == 0 ? words : (s.width * mask_bpp + 31) / 32;
        // In 32 bits, 65536 words by 65536 lines would come to 0 bytes and pass the check below.
        const uint64_t image_end = uint64_t(image) + uint64_t(words) * 4 * s.height;
        const uint64_t mask_end = uint64_t(mask) + uint64_t(mask_words) * 4 * s.height;
        if (image_end > size || (s.masked && mask_end > size))
            return *why = "the image or mask runs past the sprite", false;
        // Image and mask may come in either order; the later end must be the sprite's end.
        const uint64_t expected = s.masked ? std::max(image_end, mask_end) : image_end;
        if (expected != size) return *why = "the sprite's size is not its parts'", false;
        s.rgba.resize(size_t(s.width) * s.height * 4);
        for (uint32_t y = 0; y < s.height; ++y) {
            for (uint32_t x = 0; x < s.width; ++x) {
                const uint32_t v =
                    field(file, at + image + size_t(y) * words * 4, first + uint64_t(x) * s.bpp, s.bpp);
                uint8_t a = 255;
                if (s.masked) {
                    const uint32_t m = field(file, at + mask + size_t(y) * mask_words * 4,
                                             (type == 0 ? first : 0) + uint64_t(x) * mask_bpp, mask_bpp);
                    a = alpha ? uint8_t(m) : m != 0 ? 255 : 0;
                }
                uint8_t* p = &s.rgba[(size_t(y) * s.width + x) * 4];
                // A hidden pixel keeps the four zeros that resize put there.
                if (a == 0) continue;
                if (s.bpp <= 8) {
                    p[0] = pal[v].red, p[1] = pal[v].green, p[2] = pal[v].blue;
                } else if (s.bpp == 16) {
                    p[0] = five_to_eight(v & 31), p[1] = five_to_eight((v >> 5) & 31),
                    p[2] = five_to_eight((v >> 10) & 31);
                } else {
                    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
                }
                p[3] = a;
            }
        }
        out->push_back(std::move(s));
        at += size;
    }
    if (at != file.size()) return *why = "bytes after the last sprite", false;
    return true;
}
