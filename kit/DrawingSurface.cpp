// SPDX-License-Identifier: MIT
#include "DrawingSurface.h"

// Records drawing calls instead of showing them, appending one entry per call to operations in
// call order. Each entry has the same fields, with empty values for those a call does not use, and
// a single colour is stored as both high and low.
drawing_surface::~drawing_surface() = default;

void recording_surface::FillRect(BRect rect, rgb_color colour)
{
    operations.push_back({kind::fill_rect, rect, "", BPoint(), BFont(), colour, colour});
}

void recording_surface::StrokeRect(BRect rect, rgb_color colour)
{
    operations.push_back({kind::stroke_rect, rect, "", BPoint(), BFont(), colour, colour});
}

void recording_surface::StrokeLine(BPoint from, BPoint to, rgb_color colour)
{
    operations.push_back({kind::stroke_line, BRect(from, to), "", from, BFont(), colour, colour});
}

void recording_surface::DrawString(const char* text, BPoint baseline, const BFont& font, rgb_color high,
                                   rgb_color low)
{
    // The text is copied into a std::string, so the caller's buffer may change afterwards, but it
    // must not be null.
    operations.push_back({kind::draw_string, BRect(), text, baseline, font, high, low});
}

std::vector<recording_surface::operation> recording_surface::Strings() const
{
    std::vector<operation> strings;
    for (const operation& op : operations)
        if (op.what == kind::draw_string) strings.push_back(op);
    return strings;
}
