// SPDX-License-Identifier: MIT
// Fonts: family, style and size, with metrics that need no display.
#ifndef KIT_FONT_H
#define KIT_FONT_H

#include <string>

#include "SupportDefs.h"

enum { B_FONT_FAMILY_LENGTH = 63 };
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_FAMILY_LENGTH + 1];

enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x1,
    B_FONT_SIZE = 0x2,
    B_FONT_SHEAR = 0x4,
    B_FONT_ROTATION = 0x8,
    B_FONT_SPACING = 0x10,
    B_FONT_ENCODING = 0x20,
    B_FONT_FACE = 0x40,
    B_FONT_FLAGS = 0x80,
    B_FONT_ALL = 0xFF,
};

struct font_height {
    float ascent;
    float descent;
    float leading;
};

class BFont {
  public:
    BFont();
    BFont(const BFont* font);
    BFont(const char* family, const char* style, float size);

    status_t SetFamilyAndStyle(const char* family, const char* style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;
    void SetSize(float size) { fSize = size; }
    float Size() const { return fSize; }
    // Copies the properties `mask` names from `font`.
    void CopyFrom(const BFont& font, uint32 mask);

    // In pixels, from the font file's own advances.
    float StringWidth(const char* text) const;
    void GetHeight(font_height* height) const;

    // The font file this font is drawn from.
    std::string File() const;
    const std::string& Family() const { return fFamily; }
    const std::string& Style() const { return fStyle; }

    bool operator==(const BFont& other) const
    {
        return fFamily == other.fFamily && fStyle == other.fStyle && fSize == other.fSize;
    }
    bool operator!=(const BFont& other) const { return !(*this == other); }

  private:
    std::string fFamily;
    std::string fStyle;
    float fSize;
};

// DejaVu Sans at 10 pixels, and its bold face at 12.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;

#endif
