/* SPDX-License-Identifier: MIT */
/* Sprite files opened as GIMP images: every sprite a layer of its own
 * size named after it, and the first sprite alone as the open dialog's
 * preview. */
#ifndef GIMP_SPRITE_LOAD_H
#define GIMP_SPRITE_LOAD_H

#include <glib.h>

/* The image of every sprite of the file that can be read, the first on
 * top; those refused are told in a message, and the file is refused only
 * when none can be read. -1 with why. */
gint32 load_sprites(const gchar* filename, GError** error);

/* The first sprite that can be read as an image of about `size` pixels a
 * side: small ones enlarged by whole factors, pixels at their true shape.
 * The first sprite's size, the image's type and the number of sprites
 * listed are told too. -1 with why. */
gint32 load_sprite_thumbnail(const gchar* filename, gint size, gint* width, gint* height, gint* type,
                             gint* layers, GError** error);

#endif
