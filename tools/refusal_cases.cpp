// SPDX-License-Identifier: MIT
#include "refusal_cases.h"

namespace {

// 4 bits, 8 x 2 pixels: accepted as it is; each case breaks one rule.
sprite_recipe plain()
{
    // Both sizes are stored less one: width_words stays 0, so a row is one word (32 bits, 8 pixels
    // of 4 bits), and height_lines 1 gives 2 rows. The sprite is 44 + 8 = 52 bytes and the file
    // 64; several expected texts below quote these sizes, so they change with this recipe.
    sprite_recipe s;
    s.mode = 27;
    s.height_lines = 1;
    s.image = {0x76543210, 0xFEDCBA98};
    return s;
}

bytes with(void (*change)(sprite_recipe&))
{
    // Each case starts from a fresh recipe, so no change leaks into the next. The lambdas must
    // capture nothing, or they would not convert to the function pointer.
    sprite_recipe s = plain();
    change(s);
    return build_sprite(s);
}

} // namespace

std::vector<refusal_case> refusal_cases()
{
    std::vector<refusal_case> cases;
    cases.push_back({"short-header", bytes{'h', 'i'},
                     "the file ends at byte 2, before the 56 bytes of a sprite's header", false});
    cases.push_back({"first-offset", with([](sprite_recipe& s) { s.first_offset = 20; }),
                     "the first sprite is not at offset 16", false});
    cases.push_back({"unknown-mode", with([](sprite_recipe& s) { s.mode = 54; }),
                     "mode 54 is no screen mode this translator reads", false});
    cases.push_back({"text-mode", with([](sprite_recipe& s) { s.mode = 3; }),
                     "mode 3 has no pixels (a text mode)", false});
    cases.push_back({"sprite-type", with([](sprite_recipe& s) { s.mode = new_mode(11); }),
                     "sprite type 11 is no sprite type this translator reads", false});
    // A RISC OS 5 word's type: bits 20-26 above the fixed pattern &78000001.
    cases.push_back({"riscos5-type", with([](sprite_recipe& s) { s.mode = 0x78000001u | 20u << 20; }),
                     "sprite type 20 is no sprite type this translator reads", false});
    cases.push_back({"jpeg-type", with([](sprite_recipe& s) { s.mode = new_mode(9); }),
                     "sprite type 9 holds JPEG data, which this translator does not read", false});
    cases.push_back({"ycbcr-type", with([](sprite_recipe& s) { s.mode = 0x78000001u | 17u << 20; }),
                     "sprite type 17 holds YCbCr data, which this translator does not read", false});
    cases.push_back({"ycbcr-420-type", with([](sprite_recipe& s) { s.mode = 0x78000001u | 18u << 20; }),
                     "sprite type 18 holds YCbCr data, which this translator does not read", false});
    // 32 is the first value out of range. With last_bit still 31 the row would also be empty, so
    // the expected words pin the range as the reason given.
    cases.push_back({"first-bit", with([](sprite_recipe& s) { s.first_bit = 32; }),
                     "first_bit 32 names no bit of a word (0\u201331)", false});
    cases.push_back({"last-bit", with([](sprite_recipe& s) { s.last_bit = 40; }),
                     "last_bit 40 names no bit of a word (0\u201331)", false});
    cases.push_back({"empty-row", with([](sprite_recipe& s) {
                         // Both bits are in range, but the row is a single word, so it would end
                         // at bit 10 before it starts at bit 20.
                         s.first_bit = 20;
                         s.last_bit = 10;
                     }),
                     "first_bit 20 and last_bit 10 leave its rows no pixel", false});
    cases.push_back({"long-side", with([](sprite_recipe& s) {
                         s.mode = 0;
                         s.height_lines = 1u << 24;
                         // One word stands in for the image; left empty, the builder would fill in
                         // all 16777217 words.
                         s.image = {0};
                         // States the size the header implies, one 4-byte word for each of 2^24 +
                         // 1 rows, so that the size agrees and the height is what gets refused.
                         s.next_offset = 44 + (1u << 24) * 4 + 4;
                     }),
                     "32 x 16777217 pixels: a bitmap stream states no side longer than 16777216", false});
    cases.push_back({"palette-bytes", with([](sprite_recipe& s) {
                         for (int i = 0; i < 257; ++i) palette_entry(&s.palette, 1, 2, 3);
                     }),
                     "the palette takes 2056 bytes, more than 2048", false});
    // The true size is 44 + 8 = 52, so 12 more gives 64 here and 48 below falls 4 short.
    cases.push_back({"larger", with([](sprite_recipe& s) { s.next_offset = 44 + 8 + 12; }),
                     "next_offset 64 says the sprite is larger than its header and planes (52)", false});
    cases.push_back({"smaller", with([](sprite_recipe& s) { s.next_offset = 48; }),
                     "next_offset 48 says the sprite is smaller than its header and planes (52)", false});
    cases.push_back({"output-size", with([](sprite_recipe& s) {
                         s.mode = 0;
                         // 4096 words of 32 one-bit pixels make 131072 across, and 32768 rows make
                         // 2^32 pixels in all. Each side alone is within the limit of the
                         // long-side case.
                         s.width_words = (1u << 12) - 1;
                         s.height_lines = (1u << 15) - 1;
                         s.image = {0};
                         // 4096 words x 4 bytes x 32768 rows is 2^29 bytes of image, stated but
                         // not built.
                         s.next_offset = 44 + (1u << 29);
                     }),
                     "131072 x 32768 pixels would make a bitmap stream of more than 4 GiB", false});
    cases.push_back({"palette-entries", with([](sprite_recipe& s) {
                         s.mode = 28;
                         // At 8 bits a row of 8 pixels takes two words, hence four words for the 2
                         // rows. The 128 entries take 1024 bytes, under the palette's byte limit,
                         // so only their number is wrong.
                         s.image = {0, 0, 0, 0};
                         s.width_words = 1;
                         for (int i = 0; i < 128; ++i) palette_entry(&s.palette, 1, 2, 3);
                     }),
                     "the palette holds 128 entries; an 8-bit sprite needs 16, 64 or 256", false});
    bytes cut = build_sprite(plain());
    cut.resize(cut.size() - 3);
    cases.push_back(
        {"truncated", cut, "truncated: the file ends at byte 61 but the sprite needs 64 bytes", true});
    // A RISC OS 5 sprite the host re-lays is found short as the add-on
    // finds its own: 5:6:5 pixels, the file cut inside the image.
    sprite_recipe wide = plain();
    // The image still takes 8 bytes, from byte 56 to 64, so cutting 5 leaves 3 bytes of it.
    wide.mode = 0x78000001u | 10u << 20 | 1u << 14 | 0x50;
    bytes wide_cut = build_sprite(wide);
    wide_cut.resize(wide_cut.size() - 5);
    cases.push_back({"riscos5-truncated", wide_cut,
                     "truncated: the file ends at byte 59 but the sprite needs 64 bytes", true});
    // Its size agrees with its header, but its mask lies where the next
    // sprite starts: it is read no further than its own end.
    sprite_recipe first = plain(), next = plain();
    // The mask must be set before the body is measured: with it the body is 44 + 8 + 8 = 60 bytes,
    // and that becomes the mask's offset. The sprite starts at byte 12, so it ends at 72, while a
    // mask of 8 bytes from there would need 80. The second sprite makes those bytes exist in the
    // file.
    first.mask = {0, 0};
    first.mask_offset = uint32_t(build_sprite_body(first).size());
    cases.push_back({"mask-outside", build_sprite_file({first, next}),
                     "truncated: the file ends at byte 72 but the sprite needs 80 bytes", true});
    return cases;
}
