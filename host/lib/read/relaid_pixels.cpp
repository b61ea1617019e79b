// SPDX-License-Identifier: MIT
#include "relaid_pixels.h"

#include <cstring>

#include "FileWords.h"
#include "ShownPalettes.h"
#include "SpriteLayout.h"

namespace {

// Decides from a header how a sprite is to be re-laid, then carries that out. plan_relay settles
// the mode word, mask, palette and measure; the other functions take its plan together with the
// same header. The caller sizes the output from handed_row_words and handed_palette_bytes, which
// must agree with what write_handed_palette and relay_planes write. Pixels pass through one loop,
// which widens them, works out their alpha and sets the handed mask.
constexpr uint64 word_bytes = FILE_WORD_BYTES;
constexpr uint32 opaque = 255;
constexpr uint32 widened_bpp = 32;
constexpr uint32 max_palette_entries = 256;

// Whether RISC OS shows a sprite of `bpp` bits without a palette in other
// colours than the add-on's own.
bool shown_palette_differs(uint32 bpp)
{
    rgb_triple shown[max_palette_entries], own[max_palette_entries];
    const uint32 entries = shown_default_palette(bpp, shown);
    switch (bpp) {
    case 1:
        std::memcpy(own, def_pal_1bpp, sizeof def_pal_1bpp);
        break;
    case 2:
        std::memcpy(own, def_pal_2bpp, sizeof def_pal_2bpp);
        break;
    case 4:
        std::memcpy(own, def_pal_4bpp, sizeof def_pal_4bpp);
        break;
    default:
        build_default_8bpp(own);
        break;
    }
    // Compares just the entries the shown palette counts.
    return std::memcmp(shown, own, entries * sizeof(rgb_triple)) != 0;
}

// The pixel of `bpp` bits at bit `bit` of a row: below a byte within one,
// else whole bytes, the lowest first.
uint32 pixel_at(const unsigned char* row, uint64 bit, uint32 bpp)
{
    // With 4 bits a pixel, bit 12 lies in byte 1 at shift 4, so a byte of 0xA3 gives 0xA. This
    // needs pixels that never straddle two bytes.
    if (bpp < 8) return uint32(row[bit / 8] >> (bit % 8)) & pixel_mask_of(bpp);
    uint32 value = 0;
    // At 16 bits the bytes 0x34, 0x12 make 0x1234.
    for (uint32 b = 0; b < bpp / 8; ++b) value |= uint32(row[bit / 8 + b]) << (8 * b);
    return value;
}

// The fields of an RGB pixel from its lowest bits up, each widened to 8
// bits; `top` the bits above them, widened.
struct channels {
    uint32 word; // red, green and blue from the lowest byte up
    uint32 top;
};

// Walks the fields upwards by their widths: with 5, 5, 5 and 1 bits the shifts are 0, 5, 10 and
// 15.
channels widened_pixel(const word_reading& w, uint32 value)
{
    const uint8* bits = w.pixels.channel_bits;
    uint32 level[3];
    uint32 shift = 0;
    for (uint32 c = 0; c < 3; ++c) {
        level[c] = widened_level(value >> shift, bits[c]);
        shift += bits[c];
    }
    // RGB order puts red in the highest colour bits.
    const uint32 red = w.rgb_order ? level[2] : level[0], blue = w.rgb_order ? level[0] : level[2];
    // A pixel without bits above its colours counts as opaque.
    const uint32 top = w.pixels.top_bits > 0 ? widened_level(value >> shift, w.pixels.top_bits) : opaque;
    return {red | level[1] << 8 | blue << 16, top};
}

// How much of a pixel the mask at index `i` of its row lets show, 0 to 255.
uint32 mask_alpha(const relay_plan& plan, uint32 bpp, const unsigned char* row, uint64 i, uint64 row_pixels)
{
    switch (plan.mask) {
    case mask_kind::none:
        return opaque;
    case mask_kind::image_depth:
        // Any set bit shows the pixel fully; the mask pixel need not be all ones.
        return pixel_at(row, i * bpp, bpp) != 0 ? opaque : 0;
    case mask_kind::one_bit:
        // The lowest bit is the leftmost pixel: index 10 is bit 2 of byte 1. An index past the
        // mask row's pixels is hidden, as a kept row is walked to the end of its last word.
        return i < row_pixels && ((row[i / 8] >> (i % 8)) & 1) != 0 ? opaque : 0;
    case mask_kind::alpha:
        return i < row_pixels ? row[i] : 0;
    }
    return opaque;
}

// One-bit and alpha masks have rows of their own length; a mask at the image's depth shares the
// image's row length.
uint64 source_mask_row_bytes(const spr_hdr& h, const relay_plan& plan)
{
    if (plan.mask == mask_kind::one_bit || plan.mask == mask_kind::alpha)
        return mask_row_words(plan.mask, mask_row_pixels(h, plan.measure.bpp)) * word_bytes;
    return row_words_of(h) * word_bytes;
}

} // namespace

broken_rule plan_relay(const spr_hdr& h, bool shown, relay_plan* plan)
{
    relay_plan p;
    if (const broken_rule broken = read_mode_word(h.mode, &p.word); broken.which != rule::none) return broken;
    const word_reading& w = p.word;
    const uint32 bpp = w.pixels.bpp;
    p.mask = read_mask_kind(h);
    const uint32 type = w.pixels.type;
    const bool plain = !w.rgb_order && !w.alpha;
    // Colour pixels stay as they are only for plain type 6, and for plain type 5 when RISC OS's
    // colours are not asked for.
    p.widened =
        w.pixels.family == pixel_family::rgb && !(type == 6 && plain) && !(type == 5 && plain && !shown);
    p.palette_written = shown && w.pixels.family == pixel_family::palette && palette_bytes_of(h) == 0 &&
                        shown_palette_differs(bpp);
    const bool read_as_is = depth_of_mode(h.mode) > 0 && !p.widened && !p.palette_written;
    if (read_as_is && (p.mask == mask_kind::none || p.mask == mask_kind::image_depth)) {
        // Returned unmeasured: the plan's measure still has its defaults, so nothing may be sized
        // from it.
        p.as_is = true;
        *plan = p;
        return {};
    }

    broken_rule broken = sized_broken_rule(h, bpp, p.mask, &p.measure);
    // A new-format sprite written with its mask at the image's depth reads
    // as it always did.
    const bool sized = broken.which == rule::larger || broken.which == rule::smaller;
    // Tried again only when the size was what disagreed, since the two mask kinds take different
    // room: for 32 pixels of 8 bits, a one-bit mask row is 4 bytes and one at the image's depth
    // 32. The second check also fills the measure anew.
    if (sized && p.mask == mask_kind::one_bit &&
        sized_broken_rule(h, bpp, mask_kind::image_depth, &p.measure).which == rule::none) {
        p.mask = mask_kind::image_depth;
        broken = {};
        if (read_as_is) {
            p.as_is = true;
            *plan = p;
            return {};
        }
    }
    if (broken.which != rule::none) return broken;
    if (broken = palette_broken_rule(bpp, p.measure.palette_bytes); broken.which != rule::none) return broken;

    if (p.widened) {
        p.handed_mode = new_format_word(type_of_depth(widened_bpp), w.x_dpi, w.y_dpi, false);
    } else if (is_old_mode(h.mode) && h.mode <= MAX_OLD_MODE) {
        p.handed_mode = h.mode;
    } else if (!w.numbered && !w.riscos5) {
        // The alpha flag goes because the handed mask is at the image's depth.
        p.handed_mode = h.mode & ~MODE_ALPHA_FLAG;
    } else {
        p.handed_mode = new_format_word(type, w.x_dpi, w.y_dpi, false);
    }
    p.alpha = p.mask == mask_kind::alpha || w.alpha;
    // Pixels with their own alpha need a mask plane even where the sprite has none, to hide those
    // of alpha 0.
    p.handed_mask = p.mask != mask_kind::none || w.alpha;
    *plan = p;
    return {};
}

uint64 handed_row_words(const spr_hdr& h, const relay_plan& plan)
{
    // A widened row holds one word for each visible pixel, so the unused bits at either end are
    // dropped.
    return plan.widened ? uint64(plan.measure.width) : row_words_of(h);
}

uint32 handed_palette_bytes(const relay_plan& plan)
{
    if (!plan.palette_written) return plan.measure.palette_bytes;
    rgb_triple shown[max_palette_entries];
    return shown_default_palette(plan.word.pixels.bpp, shown) * PALETTE_ENTRY_BYTES;
}

void write_handed_palette(const relay_plan& plan, const unsigned char* palette, unsigned char* out)
{
    if (!plan.palette_written) {
        if (plan.measure.palette_bytes > 0) std::memcpy(out, palette, plan.measure.palette_bytes);
        return;
    }
    rgb_triple shown[max_palette_entries];
    const uint32 entries = shown_default_palette(plan.word.pixels.bpp, shown);
    for (uint32 i = 0; i < entries; ++i, out += PALETTE_ENTRY_BYTES) {
        // A palette entry is two words, one for each flash state; the same colour in both keeps it
        // steady.
        put_le32(out, palette_word_of(shown[i]));
        put_le32(out + word_bytes, palette_word_of(shown[i]));
    }
}

void relay_planes(const spr_hdr& h, const relay_plan& plan, const unsigned char* image,
                  const unsigned char* mask, unsigned char* image_out, unsigned char* mask_out, uint8* alpha)
{
    const uint32 bpp = plan.measure.bpp;
    const uint32 out_bpp = plan.widened ? widened_bpp : bpp;
    const uint64 width = plan.measure.width, rows = plan.measure.height;
    // Pixels before the first visible one: first_bit 16 at 8 bits a pixel gives 2.
    const uint64 lead = h.first_bit / bpp;
    const uint64 row_bytes = row_words_of(h) * word_bytes;
    const uint64 out_row_bytes = handed_row_words(h, plan) * word_bytes;
    const uint64 mask_bytes = source_mask_row_bytes(h, plan);
    const uint64 row_pixels = mask_row_pixels(h, bpp);
    // The handed row's pixels: every one of a kept row, the visible ones of
    // a widened row; `first` is the source pixel the first of them shows.
    const uint64 slots = plan.widened ? width : out_row_bytes * 8 / out_bpp;
    const uint64 first = plan.widened ? lead : 0;
    const uint32 all_ones = pixel_mask_of(out_bpp);
    for (uint64 y = 0; y < rows; ++y) {
        const unsigned char* row = image + y * row_bytes;
        const unsigned char* mask_row = mask != nullptr ? mask + y * mask_bytes : nullptr;
        unsigned char* out = image_out + y * out_row_bytes;
        unsigned char* out_mask = mask_out != nullptr ? mask_out + y * out_row_bytes : nullptr;
        // Pixels and mask kept as they lie: the add-on reads them so.
        if (!plan.widened && out != row) std::memcpy(out, row, size_t(row_bytes));
        // This mask is already as the add-on reads it, so the row skips the pixel loop and writes
        // nothing to `alpha`.
        if (out_mask != nullptr && !plan.widened && plan.mask == mask_kind::image_depth) {
            std::memcpy(out_mask, mask_row, size_t(row_bytes));
            continue;
        }
        // Cleared first, as the loop only sets bits and leaves hidden pixels alone.
        if (out_mask != nullptr) std::memset(out_mask, 0, size_t(out_row_bytes));
        for (uint64 s = 0; s < slots; ++s) {
            const uint64 i = first + s;
            uint32 shown = mask_row != nullptr ? mask_alpha(plan, bpp, mask_row, i, row_pixels) : opaque;
            if (plan.widened) {
                const channels c = widened_pixel(plan.word, pixel_at(row, i * bpp, bpp));
                put_le32(out + s * word_bytes, c.word);
                // Mask and pixel alpha multiply, rounded to nearest: 200 and 200 give (40000 +
                // 127) / 255 = 157.
                if (plan.word.alpha) shown = (shown * c.top + opaque / 2) / opaque;
            }
            // Kept rows also pass pixels outside the visible ones, which have no place in `alpha`.
            if (alpha != nullptr && i >= lead && i < lead + width)
                alpha[y * width + (i - lead)] = uint8(shown);
            // Comes after alpha is stored, so that hidden pixels get their 0 as well.
            if (out_mask == nullptr || shown < ALPHA_SHOWN_FROM) continue;
            const uint64 bit = s * out_bpp;
            if (out_bpp == widened_bpp) {
                put_le32(out_mask + s * word_bytes, all_ones);
            } else {
                // Several pixels share a word, so theirs are ORed in: slot 9 at 4 bits is bit 36,
                // which sets 0xF0 in the word at byte 4.
                const uint64 at = bit / 32 * word_bytes;
                put_le32(out_mask + at, le32(out_mask + at) | all_ones << (bit % 32));
            }
        }
    }
}
