// SPDX-License-Identifier: MIT
// A rectangle whose edges are all inside it: (0, 0, 220, 100) covers 221 x
// 101 pixels.
#ifndef KIT_RECT_H
#define KIT_RECT_H

#include <cstdint>

#include "Point.h"

// Keeps four edges and derives sizes, tests and moves from them without reordering them. The
// in-place operations return the rectangle itself so that calls chain, and the Copy variants run
// the same operation on a copy.
class BRect {
  public:
    // Right and bottom start before left and top, so a default rectangle fails IsValid and
    // contains no point.
    float left = 0, top = 0, right = -1, bottom = -1;

    BRect() = default;
    BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    BRect(BPoint left_top, BPoint right_bottom)
        : left(left_top.x), top(left_top.y), right(right_bottom.x), bottom(right_bottom.y)
    {
    }

    void Set(float l, float t, float r, float b) { left = l, top = t, right = r, bottom = b; }
    // The distance between the edges: 10 to 19 gives 9 though ten pixels are covered, so pixel
    // counts need 1 added.
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    // The cast drops the fraction: 9.75 becomes 9.
    int32_t IntegerWidth() const { return int32_t(right - left); }
    int32_t IntegerHeight() const { return int32_t(bottom - top); }
    BPoint LeftTop() const { return BPoint(left, top); }
    BPoint RightBottom() const { return BPoint(right, bottom); }
    bool IsValid() const { return left <= right && top <= bottom; }

    bool Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    // Moves both sides, so an inset of 2 takes 4 off the width; negative values grow the
    // rectangle.
    BRect& InsetBy(float dx, float dy) { return left += dx, right -= dx, top += dy, bottom -= dy, *this; }
    BRect& OffsetBy(float dx, float dy) { return left += dx, right += dx, top += dy, bottom += dy, *this; }
    BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    BRect OffsetByCopy(float dx, float dy) const { return BRect(*this).OffsetBy(dx, dy); }
    BRect OffsetToCopy(BPoint p) const { return BRect(*this).OffsetTo(p.x, p.y); }

    bool operator==(const BRect& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const BRect& r) const { return !(*this == r); }
};

#endif
