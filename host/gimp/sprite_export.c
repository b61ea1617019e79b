/* SPDX-License-Identifier: MIT */
#include "sprite_export.h"

#include <math.h>
#include <string.h>

#include <libgimp/gimp.h>

#include "sprite_plugin.h"

/* Turns an image's visible layers into sprites and writes them as one file. export_sprites
   collects what the layers share, namely the resolution, the colour map and the chosen options,
   and add_layer then settles each layer's form, name and pixel shape and adds it to an area in
   memory. The file is written only after every layer has been added, so a refused layer leaves no
   output. What a layer remembers of the sprite it was read from comes from its parasite, which
   both the form and the name depend on. */
gint32* visible_layers(gint32 image, gint* count)
{
    gint all = 0;
    gint32* layers = gimp_image_get_layers(image, &all);
    *count = 0;
    /* Filtered in place: the count never passes k, so no layer is overwritten before it is read.
       With 8 hidden, 7, 8, 9 becomes 7, 9 and the count 2. */
    for (gint k = 0; k < all; ++k)
        if (gimp_item_get_visible(layers[k])) layers[(*count)++] = layers[k];
    return layers;
}

/* The layer's pixels as 8-bit RGBA, not premultiplied; NULL with why. */
static guint8* layer_pixels(gint32 layer, const gchar* name, GError** error)
{
    const gint width = gimp_drawable_width(layer), height = gimp_drawable_height(layer);
    /* Widened before multiplying: 40000 x 40000 pixels take 6400000000 bytes, beyond 32 bits. The
       next line checks that gsize can hold it, and g_try_malloc gives NULL where g_malloc would
       end the program. */
    const guint64 bytes = (guint64)width * (guint64)height * 4;
    guint8* pixels = bytes <= G_MAXSIZE ? g_try_malloc((gsize)bytes) : NULL;
    if (pixels == NULL) {
        g_set_error(error, SPRITE_ERROR, MIRVANE_NO_MEMORY, "%s: no memory for its %d x %d pixels", name,
                    width, height);
        return NULL;
    }
    GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
    /* GEGL converts from the layer's own format, indexed or grey included. The rectangle is in the
       layer's coordinates, so its offset in the image plays no part. */
    gegl_buffer_get(buffer, GEGL_RECTANGLE(0, 0, width, height), 1.0, babl_format("R'G'B'A u8"), pixels,
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    return pixels;
}

/* The form the layer's sprite was read in; FALSE for a layer made in
 * GIMP. */
static gboolean form_read(gint32 layer, export_options* out)
{
    GimpParasite* parasite = gimp_item_get_parasite(layer, LAYER_FORM_PARASITE);
    if (parasite == NULL) return FALSE;
    export_options_from_text(out, gimp_parasite_data(parasite), (gsize)gimp_parasite_data_size(parasite));
    gimp_parasite_free(parasite);
    return TRUE;
}

/* The layer's name, unless it is the one GIMP gives the only layer of a
 * file it opens, the file's: then its sprite's. */
static gchar* name_of(gint32 layer, const export_options* read)
{
    gchar* name = gimp_item_get_name(layer);
    /* For a file "Icons" with the one sprite "tree", GIMP calls the layer "Icons" and the sprite
       is written as "tree" again. A layer the user renames to "oak" no longer matches and stays
       "oak". */
    if (read->sprite_name != NULL && read->read_from != NULL && strcmp(name, read->read_from) == 0) {
        g_free(name);
        name = g_strdup(read->sprite_name);
    }
    return name;
}

gchar* layer_sprite_name(gint32 layer)
{
    export_options read;
    export_options_init(&read);
    /* The result can be ignored: without a parasite both strings stay NULL and the layer's name is
       taken. */
    form_read(layer, &read);
    gchar* name = name_of(layer, &read);
    export_options_clear(&read);
    return name;
}

/* The layer made a sprite of `area` in its form; FALSE with why. */
static gboolean add_layer(mirvane_area* area, gint32 layer, const export_options* chosen,
                          const gdouble resolution[2], const mirvane_picture* colours, GError** error)
{
    export_options read, options;
    export_options_init(&read);
    export_options_init(&options);
    const gboolean own_form = form_read(layer, &read);
    /* A layer read with depth 4 stays at 4 when 8 is chosen, unless one_form is set. A layer
       without a parasite takes the chosen form either way. */
    export_options_copy(&options, own_form && !chosen->one_form ? &read : chosen);
    mirvane_form form;
    gboolean ok = export_options_form(&options, &form, error);
    /* Taken from `read` even when the chosen form is used, so one_form does not change a sprite's
       name. */
    gchar* name = name_of(layer, &read);
    mirvane_picture picture = *colours;
    picture.name = name;
    picture.width = (uint32_t)gimp_drawable_width(layer);
    picture.height = (uint32_t)gimp_drawable_height(layer);
    /* Pixels at the shape they were read at, else the image's. */
    const gboolean own_shape =
        isfinite(options.x_dpi) && isfinite(options.y_dpi) && options.x_dpi > 0 && options.y_dpi > 0;
    picture.x_density = own_shape ? options.x_dpi : resolution[0];
    picture.y_density = own_shape ? options.y_dpi : resolution[1];
    picture.per_inch = 1;
    /* Skipped once the form has failed, so that the error already set is not set again. */
    guint8* pixels = ok ? layer_pixels(layer, name, error) : NULL;
    picture.rgba = pixels;
    if (pixels != NULL) {
        int replaced = 0;
        mirvane_error* why = NULL;
        const int code = mirvane_area_add(area, &picture, &form, &replaced, &why);
        if (code != MIRVANE_OK) {
            set_sprite_error(error, code, why);
        } else if (replaced) {
            /* The area has put this sprite in the place of an earlier one, so going on would lose
               a layer; the export fails instead. */
            g_set_error(error, SPRITE_ERROR, MIRVANE_UNSUPPORTED,
                        "%s: two layers of this name, which RISC OS tells apart by name whatever their case",
                        name);
        }
        ok = code == MIRVANE_OK && !replaced;
    }
    g_free(pixels);
    g_free(name);
    export_options_clear(&options);
    export_options_clear(&read);
    return pixels != NULL && ok;
}

gboolean export_sprites(const gchar* filename, gint32 image, const export_options* options, GError** error)
{
    mirvane_form form;
    /* Checks the chosen options before any work, even if every layer turns out to keep its own
       form. */
    if (!export_options_form(options, &form, error)) return FALSE;
    gint count = 0;
    gint32* layers = visible_layers(image, &count);
    if (count == 0) {
        g_free(layers);
        g_set_error(error, SPRITE_ERROR, MIRVANE_UNSUPPORTED,
                    "the image has no visible layer to make a sprite of");
        return FALSE;
    }
    gdouble resolution[2] = {0, 0};
    gimp_image_get_resolution(image, &resolution[0], &resolution[1]);
    /* An indexed image's colours keep their numbers where they can. */
    gint entries = 0;
    guchar* colour_map =
        gimp_image_base_type(image) == GIMP_INDEXED ? gimp_image_get_colormap(image, &entries) : NULL;
    mirvane_picture colours;
    memset(&colours, 0, sizeof colours);
    if (colour_map != NULL && entries > 0) {
        colours.palette_entries = (uint32_t)entries;
        colours.palette_rgb = colour_map;
    }

    mirvane_area* area = NULL;
    mirvane_error* why = NULL;
    int code = mirvane_area_new(&area, &why);
    gboolean ok = code == MIRVANE_OK;
    if (!ok) set_sprite_error(error, code, why);
    gimp_progress_init_printf("Exporting '%s'", gimp_filename_to_utf8(filename));
    for (gint k = 0; k < count && ok; ++k) {
        ok = add_layer(area, layers[k], options, resolution, &colours, error);
        /* Divided by one more than the count to leave a step for writing: three layers reach 0.25,
           0.5 and 0.75, and 1.0 follows once the file is written. */
        gimp_progress_update((gdouble)(k + 1) / (count + 1));
    }
    /* Whole or not at all, as the command line writes a file, a symbolic
     * link followed. */
    if (ok && (code = mirvane_area_write(area, filename, &why)) != MIRVANE_OK) {
        set_sprite_error(error, code, why);
        ok = FALSE;
    }
    mirvane_area_free(area);
    /* Freed only now because each layer's picture pointed at these colours. */
    g_free(colour_map);
    g_free(layers);
    if (ok) gimp_progress_update(1.0);
    return ok;
}
