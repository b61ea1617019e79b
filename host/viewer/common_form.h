// SPDX-License-Identifier: MIT
// The form most of a file's sprites take, for images added to it to take
// too, as Paint makes a new sprite in the mode of the sprites beside it:
// their old screen mode, or their depth and dots per inch in the new
// format, with an alpha mask where theirs is one.
#ifndef HOST_VIEWER_COMMON_FORM_H
#define HOST_VIEWER_COMMON_FORM_H

#include "sprite_area.h"
#include "sprite_maker.h"

// The mode word most of `area`'s sprites have (the first met of those
// equally common) as a form to make sprites in; false when the file has
// no sprite, or that mode is none a sprite can be made in.
bool common_form(const sprite_area& area, sprite_form* form);

// The dots per inch across and down of a picture whose pixels are the
// sprite's own, one for one, in `form`; 0 for a form of the picture's.
void form_density(const sprite_form& form, double* x, double* y);

#endif
