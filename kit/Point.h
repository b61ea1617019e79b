// SPDX-License-Identifier: MIT
// A point in a view's or the screen's coordinates.
#ifndef KIT_POINT_H
#define KIT_POINT_H

// Holds a pair of float coordinates with component-wise arithmetic; the compound operators change
// the point in place and return it, while + and - build a new one. Equality is exact, with no
// tolerance for rounding.
class BPoint {
  public:
    float x = 0, y = 0;

    BPoint() = default;
    BPoint(float px, float py) : x(px), y(py) {}
    void Set(float px, float py) { x = px, y = py; }

    BPoint operator+(const BPoint& p) const { return BPoint(x + p.x, y + p.y); }
    BPoint operator-(const BPoint& p) const { return BPoint(x - p.x, y - p.y); }
    BPoint& operator+=(const BPoint& p) { return x += p.x, y += p.y, *this; }
    BPoint& operator-=(const BPoint& p) { return x -= p.x, y -= p.y, *this; }
    bool operator==(const BPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const BPoint& p) const { return !(*this == p); }
};

#endif
