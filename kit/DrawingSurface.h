// SPDX-License-Identifier: MIT
// Where a view's drawing goes: a window on the display, or a recording that
// tests read back. Coordinates are the view's own.
#ifndef KIT_DRAWING_SURFACE_H
#define KIT_DRAWING_SURFACE_H

#include <string>
#include <vector>

#include "Font.h"
#include "GraphicsDefs.h"
#include "Rect.h"

class drawing_surface {
  public:
    virtual ~drawing_surface();
    virtual void FillRect(BRect rect, rgb_color colour) = 0;
    virtual void StrokeRect(BRect rect, rgb_color colour) = 0;
    virtual void StrokeLine(BPoint from, BPoint to, rgb_color colour) = 0;
    // `baseline` is where the text's baseline starts.
    virtual void DrawString(const char* text, BPoint baseline, const BFont& font, rgb_color high,
                            rgb_color low) = 0;
};

// Keeps every drawing operation, in order.
class recording_surface : public drawing_surface {
  public:
    enum class kind { fill_rect, stroke_rect, stroke_line, draw_string };
    struct operation {
        kind what;
        BRect rect; // rectangles; a line runs from LeftTop to RightBottom
        std::string text;
        BPoint at;
        BFont font;
        rgb_color high;
        rgb_color low;
    };

    void FillRect(BRect rect, rgb_color colour) override;
    void StrokeRect(BRect rect, rgb_color colour) override;
    void StrokeLine(BPoint from, BPoint to, rgb_color colour) override;
    void DrawString(const char* text, BPoint baseline, const BFont& font, rgb_color high,
                    rgb_color low) override;

    // Only the strings drawn.
    std::vector<operation> Strings() const;

    std::vector<operation> operations;
};

#endif
