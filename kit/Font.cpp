// SPDX-License-Identifier: MIT
#include "Font.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "private/backend.h"

namespace {

// Answers questions about text size and font files. The backend names the file for a family and
// style, and FreeType reads the metrics from it. StringWidth and GetHeight both go through
// find_file and then face_of while holding font_lock, because the two caches and the faces are
// shared by the whole process. When no face can be had, both fall back to estimates in proportion
// to the font size.
const char plain_family[] = "DejaVu Sans";
const char plain_style[] = "Book";
const char bold_style[] = "Bold";
constexpr float plain_size = 10.0f;
constexpr float bold_size = 12.0f;

// FreeType faces are not thread-safe; every use holds this lock.
std::mutex font_lock;
FT_Library library = nullptr;
std::map<std::string, std::string> files; // "family/style" -> file
std::map<std::string, FT_Face> faces;     // file -> face

std::string find_file(const std::string& family, const std::string& style)
{
    const std::string key = family + "/" + style;
    auto it = files.find(key);
    if (it != files.end()) return it->second;
    const std::string file = kit::backend::font_file(family, style);
    // An empty answer is kept too, so the backend is asked only once for each family and style.
    files[key] = file;
    return file;
}

FT_Face face_of(const std::string& file, float size)
{
    if (file.empty()) return nullptr;
    if (library == nullptr && FT_Init_FreeType(&library) != 0) return nullptr;
    // The lookup inserts a null entry for a new file. A failed open leaves it null, so the next
    // call tries again.
    FT_Face& face = faces[file];
    if (face == nullptr && FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        face = nullptr;
        return nullptr;
    }
    // All sizes of a file share one face, so the size must be set on every call. It is rounded to
    // whole pixels: 12.5 becomes 13.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size + 0.5f));
    return face;
}

// The next code point of UTF-8 text; malformed bytes stand for themselves.
uint32 next_code_point(const unsigned char*& p)
{
    const uint32 c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32 value = extra == 3 ? c & 7 : extra == 2 ? c & 15 : extra == 1 ? c & 31 : c;
    // Stops at the first byte that is not a continuation, the final zero included, so a cut-off
    // sequence never reads past the end. E2 80 A2 goes 2, 128, 8226 (U+2022).
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) value = value << 6 | (*p++ & 0x3F);
    return extra == 0 ? value : c;
}

const BFont plain_font(plain_family, plain_style, plain_size);
const BFont bold_font(plain_family, bold_style, bold_size);

} // namespace

const BFont* be_plain_font = &plain_font;
const BFont* be_bold_font = &bold_font;

BFont::BFont() : BFont(plain_family, plain_style, plain_size) {}

BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : BFont()) {}

BFont::BFont(const char* family, const char* style, float size) : fFamily(family), fStyle(style), fSize(size)
{
}

status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
    if (family != nullptr) fFamily = family;
    if (style != nullptr) fStyle = style;
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    // Names longer than 63 bytes are cut; the result is always terminated.
    if (family != nullptr) std::snprintf(*family, sizeof *family, "%s", fFamily.c_str());
    if (style != nullptr) std::snprintf(*style, sizeof *style, "%s", fStyle.c_str());
}

void BFont::CopyFrom(const BFont& font, uint32 mask)
{
    // Only family, style and size are stored, so the other mask bits have no effect.
    if (mask & B_FONT_FAMILY_AND_STYLE) fFamily = font.fFamily, fStyle = font.fStyle;
    if (mask & B_FONT_SIZE) fSize = font.fSize;
}

std::string BFont::File() const
{
    std::lock_guard<std::mutex> lock(font_lock);
    return find_file(fFamily, fStyle);
}

float BFont::StringWidth(const char* text) const
{
    if (text == nullptr) return 0;
    std::lock_guard<std::mutex> lock(font_lock);
    FT_Face face = face_of(find_file(fFamily, fStyle), fSize);
    // Counts bytes, not characters: "abc" at size 10 gives 18.
    if (face == nullptr) return float(std::strlen(text)) * fSize * 0.6f;
    float width = 0;
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        const uint32 c = next_code_point(p);
        // Advances are in 64ths of a pixel, so 640 adds 10. A character that fails to load adds
        // nothing.
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += float(face->glyph->advance.x) / 64.0f;
    }
    return width;
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr) return;
    std::lock_guard<std::mutex> lock(font_lock);
    FT_Face face = face_of(find_file(fFamily, fStyle), fSize);
    if (face == nullptr) {
        *height = {fSize * 0.8f, fSize * 0.2f, 0};
        return;
    }
    const float ascent = float(face->size->metrics.ascender) / 64.0f;
    // FreeType gives the descender as negative below the baseline; font_height wants it positive.
    const float descent = -float(face->size->metrics.descender) / 64.0f;
    const float line = float(face->size->metrics.height) / 64.0f;
    *height = {ascent, descent, line > ascent + descent ? line - ascent - descent : 0};
}
