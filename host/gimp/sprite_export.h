/* SPDX-License-Identifier: MIT */
/* An image's visible layers written as a sprite file: a sprite a layer,
 * named after it, at its own size, in the form it was read in or the
 * one chosen. */
#ifndef GIMP_SPRITE_EXPORT_H
#define GIMP_SPRITE_EXPORT_H

#include <glib.h>

#include "export_options.h"

/* The layers GIMP would export of `image`: the visible ones, from the
 * top. g_free the list. */
gint32* visible_layers(gint32 image, gint* count);

/* The name the layer's sprite takes: the layer's, or the sprite's it was
 * read from where GIMP named the layer after the file. g_free it. */
gchar* layer_sprite_name(gint32 layer);

/* The sprite file written to `filename` whole, or nothing written and
 * FALSE with why: a layer's name RISC OS cannot hold, more colours than
 * its form holds, two layers of one name, ... */
gboolean export_sprites(const gchar* filename, gint32 image, const export_options* options, GError** error);

#endif
