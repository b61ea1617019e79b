// SPDX-License-Identifier: MIT
// How large a sprite shows: its pixels times their shape times the zoom,
// worked out in 64 bits and held to what a widget can be, so that no size
// a file announces can overflow on the way to the screen.
#ifndef HOST_VIEWER_SHOWN_SIZE_H
#define HOST_VIEWER_SHOWN_SIZE_H

#include <QSize>

#include <SupportDefs.h>

#include "pixel_shape.h"

// The longest side Qt gives a widget.
constexpr uint64 max_shown_side = 16777215;

// Screen pixels `width` x `height` sprite pixels of `shape` take at
// `zoom`; false when either side would be longer than max_shown_side.
bool shown_size(uint32 width, uint32 height, const pixel_shape& shape, uint32 zoom, QSize* size);

// The same sides unbounded, for comparing and scaling.
uint64 shown_width(uint32 width, const pixel_shape& shape);
uint64 shown_height(uint32 height, const pixel_shape& shape);

// The largest zoom up to `most` at which the picture fits `area` (at
// least 1), as long as it can be shown at all.
uint32 zoom_to_fit(uint32 width, uint32 height, const pixel_shape& shape, const QSize& area, uint32 most);

// The largest zoom up to `most` at which it can be shown; 0 when it cannot
// be shown even at zoom 1.
uint32 largest_zoom(uint32 width, uint32 height, const pixel_shape& shape, uint32 most);

#endif
