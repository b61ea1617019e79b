/* SPDX-License-Identifier: MIT */
/* The form an export gives an image's sprites, as the dialog, the
 * procedure's parameters and an image's remembered choice hold it: the
 * options of `riscos-sprite create`. */
#ifndef GIMP_EXPORT_OPTIONS_H
#define GIMP_EXPORT_OPTIONS_H

#include <glib.h>

#include "mirvane.h"

typedef enum export_palette {
    EXPORT_PALETTE_IMAGE = 0,   /* the layers' own colours, the image's colour map first */
    EXPORT_PALETTE_DEFAULT = 1, /* RISC OS's of the depth, not written */
    EXPORT_PALETTE_FILE = 2,    /* the colours of a palette or sprite file */
} export_palette;

typedef struct export_options {
    gint depth;          /* 1, 2, 4, 8, 16, 32; 0 for the smallest that holds each layer */
    gboolean old_mode;   /* an old screen mode rather than the new format */
    gint mode;           /* that mode */
    gint palette;        /* export_palette */
    gchar* palette_file; /* with EXPORT_PALETTE_FILE; owned */
    gboolean alpha;      /* an 8-bit alpha mask rather than a one-bit mask */
    gboolean dither;     /* Floyd-Steinberg to a default or given palette */
    /* The new format's dots per inch, 0 for the image's resolution: a
     * layer's own form, as its sprite was read. */
    gdouble x_dpi, y_dpi;
    /* Every layer in this form, even those read from a sprite file,
     * which otherwise keep their own. */
    gboolean one_form;
    /* A layer's sprite's name and the file it was read from, owned: GIMP
     * names the one layer of a file it opens after the file. */
    gchar* sprite_name;
    gchar* read_from;
} export_options;

/* The form of `riscos-sprite create` without options. */
void export_options_init(export_options* options);
void export_options_clear(export_options* options);
void export_options_copy(export_options* to, const export_options* from);

/* As lines of "key=value", for GIMP's stored values and a parasite. */
gchar* export_options_to_text(const export_options* options);
/* The keys it knows of `text` set in `options`, the others left. */
void export_options_from_text(export_options* options, const gchar* text, gsize size);

/* The options as the C interface's form, the palette file read; FALSE
 * with the reason when the form cannot be. */
gboolean export_options_form(const export_options* options, mirvane_form* form, GError** error);

/* "Mode 12: 16 colours, 90 x 45 dpi", as a sprite of that mode is made;
 * NULL for a number that is no screen mode with pixels. */
gchar* screen_mode_label(gint mode);

/* The dots per inch a new-format sprite takes from pixels at this
 * resolution, as a sprite of it is made. */
void new_format_dpi(gdouble x_resolution, gdouble y_resolution, gdouble* x_dpi, gdouble* y_dpi);

#endif
