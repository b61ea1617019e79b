// SPDX-License-Identifier: MIT
// A sprite with its mask off, the pixels it hides shown: the add-on
// decodes a copy without the mask, its mask offset the image's and its
// size one image shorter, as a sprite without a mask is written.
#ifndef HOST_VIEWER_UNMASKED_H
#define HOST_VIEWER_UNMASKED_H

#include <QImage>

#include <cstddef>
#include <vector>

#include "addon.h"
#include "sprite_file.h"
#include "sprite_source.h"

// The picture of `sprite` of `source` without its mask, as ARGB32; null
// when its mask does not follow its image at the image's size, or when
// the add-on refuses it or it needs more than `limit` bytes.
QImage unmasked_image(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
                      uint64 limit);

#endif
