// SPDX-License-Identifier: MIT
#include "sprite_file.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "FileWords.h"
#include "SpriteLayout.h"

namespace {

constexpr size_t file_header_size = SPRITE_FILE_HEADER_SIZE;
constexpr uint32 single_first_offset = SPRITE_FIRST_OFFSET;

} // namespace

void one_sprite_file_header(uint32 sprite_size, unsigned char* header)
{
    put_le32(header + offsetof(spr_hdr, sprite_count), 1);
    put_le32(header + offsetof(spr_hdr, first_offset), single_first_offset);
    // The free offset lies just past the only sprite, which is also the end of the file.
    put_le32(header + offsetof(spr_hdr, free_offset), single_first_offset + sprite_size);
}

std::vector<unsigned char> one_sprite_file(const unsigned char* data, const sprite_entry& sprite)
{
    std::vector<unsigned char> file(file_header_size + sprite.size);
    one_sprite_file_header(sprite.size, file.data());
    // No bounds are checked here: the sprite's offset and size must lie within `data`.
    std::memcpy(file.data() + file_header_size, data + sprite.offset, sprite.size);
    return file;
}

bool read_sprite_header(const unsigned char* data, size_t size, spr_hdr* header)
{
    // Every read below lies within this size, so the one test covers them all.
    if (size < SPRITE_HEADER_SIZE) return false;
    header->sprite_count = le32(data + offsetof(spr_hdr, sprite_count));
    header->first_offset = le32(data + offsetof(spr_hdr, first_offset));
    header->free_offset = le32(data + offsetof(spr_hdr, free_offset));
    read_sprite_fields(data + SPRITE_START, header);
    return true;
}

namespace {

// RISC OS Latin-1: ISO 8859-1 with 0x80-0x9F filled; the window-tool
// glyphs at 0x83, 0x84 and 0x87 have no character of their own.
constexpr char16_t upper_controls[32] = {0x20AC, 0x0174, 0x0175, 0,      0,      0x0176, 0x0177, 0,
                                         0x21E6, 0x21E8, 0x21E9, 0x21E7, 0x2026, 0x2122, 0x2030, 0x2022,
                                         0x2018, 0x2019, 0x2039, 0x203A, 0x201C, 0x201D, 0x201E, 0x2013,
                                         0x2014, 0x2212, 0x0152, 0x0153, 0x2020, 0x2021, 0xFB01, 0xFB02};

// The next character of UTF-8 `text` at `*at`, which it passes; false at
// bytes that are not UTF-8 (overlong forms and surrogates among them).
bool next_character(const std::string& text, size_t* at, char32_t* code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    // Leads 0xC0 and 0xC1 could only begin overlong forms. Four-byte forms are refused too, as
    // RISC OS Latin-1 has no character beyond 0xFFFF.
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                                                        : 0;
    // Tested before any following byte is read, so a character cut off at the end is refused.
    if (length == 0 || *at + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(*at + k) & 0xC0) != 0x80) return false;
        c = c << 6 | (byte(*at + k) & 0x3F);
    }
    // Three bytes must give at least 0x800, or two would have done. `*at` and `*code` change only
    // after this, so a refusal leaves both alone.
    if ((length == 3 && c < 0x800) || (c >= 0xD800 && c < 0xE000)) return false;
    *at += length;
    *code = c;
    return true;
}

// The byte RISC OS Latin-1 holds `code` as; false where it has none.
bool latin1_byte(char32_t code, char* byte)
{
    // These codes are their own bytes. Code 0 is answered here, so it cannot match the zeros that
    // mark the table's gaps.
    if (code < 0x80 || (code >= 0xA0 && code < 0x100)) {
        *byte = char(code);
        return true;
    }
    // The place in the table gives the byte: U+2022 is entry 15, so 0x8F.
    const char16_t* found = std::find(std::begin(upper_controls), std::end(upper_controls), code);
    if (found == std::end(upper_controls)) return false;
    *byte = char(0x80 + (found - std::begin(upper_controls)));
    return true;
}

} // namespace

bool riscos_latin1_of(const std::string& text, std::string* bytes)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        char32_t code = 0;
        char byte = 0;
        // One character without a byte refuses the whole text, and `*bytes` keeps what it had.
        if (!next_character(text, &at, &code) || !latin1_byte(code, &byte)) return false;
        out += byte;
    }
    *bytes = std::move(out);
    return true;
}

std::string name_bytes_of(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        size_t next = at;
        char32_t code = 0;
        char byte = 0;
        // Unlike riscos_latin1_of, this never refuses: C3 A9 becomes the single byte E9, while a
        // character with no byte is kept as its UTF-8. `next` is a copy, so `at` moves only on
        // success.
        if (next_character(text, &next, &code) && latin1_byte(code, &byte)) {
            out += byte;
            at = next;
        } else {
            // substr stops at the text's end, and a step beyond it ends the loop.
            out += text.substr(at, length);
            at += length;
        }
    }
    return out;
}

std::string printable_name(const std::string& name)
{
    // The glyphs that have no character show as their code.
    std::string out;
    // A byte gives at most four, as "<83>" does, so a 12-byte name takes at most 48 and fits
    // MIRVANE_PRINTABLE_BYTES with its NUL.
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += std::isprint(u) ? c : '?';
            continue;
        }
        const char32_t code = u < 0xA0 ? upper_controls[u - 0x80] : char32_t(u);
        if (code == 0) {
            static const char hex[] = "0123456789ABCDEF";
            out += "<";
            out += hex[u >> 4];
            out += hex[u & 0xF];
            out += ">";
            continue;
        }
        // As UTF-8: two bytes below 0x800, else three.
        if (code < 0x800) {
            // 0xE9 becomes C3 A9; 0x80 is U+20AC and becomes E2 82 AC. The last byte is added
            // below for both lengths.
            out += char(0xC0 | (code >> 6));
        } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
        }
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

std::string safe_file_name(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The test for 128 keeps bytes beyond ASCII out whatever the locale. Different names can
        // come out alike: "a/b" and "a:b" both give "a_b".
        const bool keep = (u < 128 && std::isalnum(u)) || c == '_' || c == '-' || c == '!' || c == '.';
        if (!keep) c = '_';
    }
    // An empty name becomes "_" and ".." becomes "_..", so the result is never empty, a hidden
    // file or a directory. A 12-byte name grows to 13 at most, within MIRVANE_FILE_NAME_BYTES.
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}
