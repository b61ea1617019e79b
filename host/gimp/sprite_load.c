/* SPDX-License-Identifier: MIT */
#include "sprite_load.h"

#include <math.h>
#include <string.h>

#include <libgimp/gimp.h>

#include "export_options.h"
#include "sprite_plugin.h"

/* What decoding a sprite for a preview may take, as the desktop's
 * thumbnailer allows. */
#define THUMBNAIL_BUDGET (UINT64_C(512) << 20)

/* The longest side of a GIMP image. */
#define MAX_SIDE ((guint)GIMP_MAX_IMAGE_SIZE)

static mirvane_file* open_sprites(const gchar* filename, GError** error)
{
    mirvane_file* file = NULL;
    mirvane_error* why = NULL;
    const int code = mirvane_open(filename, &file, &why);
    if (code != MIRVANE_OK) {
        set_sprite_error(error, code, why);
        return NULL;
    }
    /* GIMP names the file in its own words around ours. */
    gchar* label = g_filename_display_basename(filename);
    mirvane_set_label(file, label);
    g_free(label);
    return file;
}

static void add_refusal(GString* refused, mirvane_error* why, int code)
{
    if (refused->len > 0) g_string_append_c(refused, '\n');
    g_string_append(refused, why != NULL ? mirvane_error_message(why) : mirvane_code_name(code));
    mirvane_error_free(why);
}

/* The sprites the add-on reads, in the file's order, and a line for each
 * it refuses or for the end of a list cut short. */
static void list_sprites(mirvane_file* file, GArray* good, GString* refused, guint* refusals)
{
    const uint32_t count = mirvane_count(file);
    mirvane_error* why = NULL;
    mirvane_sprite sprite;
    /* A file that lists none is told as the add-on reads it: the rule it
     * breaks. */
    for (uint32_t i = 0; i < (count > 0 ? count : 1); ++i) {
        const int code = mirvane_sprite_info(file, i, &sprite, &why);
        if (code == MIRVANE_OK) {
            g_array_append_val(good, sprite);
        } else {
            add_refusal(refused, why, code);
            ++*refusals;
        }
    }
    int code = mirvane_list_status(file, &why);
    if (code == MIRVANE_OK || count == 0) {
        mirvane_error_free(why);
        return;
    }
    if (code == MIRVANE_TRUNCATED) {
        /* The sprite cut short says how far the file falls short. */
        mirvane_error_free(why);
        code = mirvane_sprite_info(file, count, &sprite, &why);
    }
    add_refusal(refused, why, code);
    ++*refusals;
}

/* The colours every sprite shows its pixel values in, where they are one
 * palette of up to 256 colours. */
static gboolean shared_palette(mirvane_file* file, GArray* good, guint8 colour_map[256 * 3], guint32* colours)
{
    for (guint k = 0; k < good->len; ++k) {
        const mirvane_sprite* sprite = &g_array_index(good, mirvane_sprite, k);
        guint8 rgb[256 * 3];
        uint32_t count = 0;
        if (sprite->depth > 8 || mirvane_palette(file, sprite->index, rgb, &count, NULL) != MIRVANE_OK)
            return FALSE;
        if (k == 0) {
            memcpy(colour_map, rgb, sizeof rgb);
            *colours = count;
        } else if (count != *colours || memcmp(rgb, colour_map, (size_t)count * 3) != 0) {
            return FALSE;
        }
    }
    return good->len > 0;
}

/* Room for `count` pixels of `bytes` bytes each, or why not. */
static guint8* pixel_room(const mirvane_sprite* sprite, guint64 count, guint bytes, GError** error)
{
    guint8* room = count <= G_MAXSIZE / bytes ? g_try_malloc((gsize)(count * bytes)) : NULL;
    if (room == NULL)
        g_set_error(error, SPRITE_ERROR, MIRVANE_NO_MEMORY, "%s: no memory for its %u x %u pixels",
                    sprite->printable, sprite->width, sprite->height);
    return room;
}

/* The sprite as a layer of `image` named after it, its values as colour
 * map indices in an indexed image; -1 with why. */
static gint32 sprite_layer(mirvane_file* file, const mirvane_sprite* sprite, gint32 image, gboolean indexed,
                           GError** error)
{
    if (sprite->width > MAX_SIDE || sprite->height > MAX_SIDE) {
        g_set_error(error, SPRITE_ERROR, MIRVANE_TOO_LARGE, "%s: %u x %u pixels, more than GIMP's %u a side",
                    sprite->printable, sprite->width, sprite->height, MAX_SIDE);
        return -1;
    }
    const guint64 count = (guint64)sprite->width * sprite->height;
    const gboolean masked = sprite->mask != MIRVANE_MASK_NONE;
    guint8* rgba = pixel_room(sprite, count, 4, error);
    if (rgba == NULL) return -1;
    mirvane_error* why = NULL;
    int code = mirvane_decode_rgba(file, sprite->index, rgba, 0, count * 4, &why);
    guint8* indices = NULL;
    if (code == MIRVANE_OK && indexed) {
        indices = pixel_room(sprite, count, 1, error);
        if (indices == NULL) {
            g_free(rgba);
            return -1;
        }
        code = mirvane_decode_indices(file, sprite->index, indices, 0, count, &why);
    }
    if (code != MIRVANE_OK) {
        set_sprite_error(error, code, why);
        g_free(indices);
        g_free(rgba);
        return -1;
    }
    const guint8* pixels = rgba;
    if (indexed && masked) {
        /* Index and alpha pairs, made forwards over the colours: each pair
         * lies before the pixel it comes from. */
        for (guint64 p = 0; p < count; ++p) {
            rgba[p * 2] = indices[p];
            rgba[p * 2 + 1] = rgba[p * 4 + 3];
        }
    } else if (indexed) {
        pixels = indices;
    }
    const GimpImageType type = indexed ? (masked ? GIMP_INDEXEDA_IMAGE : GIMP_INDEXED_IMAGE)
                                       : (masked ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE);
    const gint width = (gint)sprite->width, height = (gint)sprite->height;
    const gint32 layer = gimp_layer_new(image, sprite->printable, width, height, type, 100,
                                        gimp_image_get_default_new_layer_mode(image));
    if (layer >= 0) {
        GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
        const Babl* format = indexed ? gimp_drawable_get_format(layer) : babl_format("R'G'B'A u8");
        gegl_buffer_set(buffer, GEGL_RECTANGLE(0, 0, width, height), 0, format, pixels, GEGL_AUTO_ROWSTRIDE);
        g_object_unref(buffer);
    } else {
        g_set_error(error, SPRITE_ERROR, MIRVANE_NO_MEMORY, "%s: GIMP made no layer for it",
                    sprite->printable);
    }
    g_free(indices);
    g_free(rgba);
    return layer;
}

/* The form a sprite was read in from the file `read_from`, for it to be
 * written in again. */
static void form_of_sprite(const mirvane_sprite* sprite, const gchar* read_from, export_options* options)
{
    export_options_init(options);
    options->sprite_name = g_strdup(sprite->printable);
    options->read_from = g_strdup(read_from);
    if (sprite->screen_mode >= 0) {
        options->old_mode = TRUE;
        options->mode = sprite->screen_mode;
    } else {
        options->depth = (gint)sprite->depth;
    }
    /* Its pixels' shape, whatever the image's resolution: a mode's own, or
     * the new format's dots per inch. */
    options->x_dpi = sprite->x_dpi;
    options->y_dpi = sprite->y_dpi;
    /* Sprites of up to 8 bits without colours of their own show
     * RISC OS's. */
    options->palette =
        sprite->depth <= 8 && sprite->palette_entries == 0 ? EXPORT_PALETTE_DEFAULT : EXPORT_PALETTE_IMAGE;
    options->alpha = sprite->mask == MIRVANE_MASK_ALPHA;
}

/* The form the sprites share, for the layers made in GIMP: their screen
 * mode, depth, palette and mask where they agree. */
static void form_shared(GArray* good, export_options* options)
{
    export_options_init(options);
    const mirvane_sprite* first = &g_array_index(good, mirvane_sprite, 0);
    gboolean one_mode = first->screen_mode >= 0, one_depth = TRUE, default_colours = TRUE;
    for (guint k = 0; k < good->len; ++k) {
        export_options own;
        form_of_sprite(&g_array_index(good, mirvane_sprite, k), NULL, &own);
        one_mode = one_mode && own.old_mode && own.mode == first->screen_mode;
        one_depth = one_depth && g_array_index(good, mirvane_sprite, k).depth == first->depth;
        default_colours = default_colours && own.palette == EXPORT_PALETTE_DEFAULT;
        options->alpha = options->alpha || own.alpha;
        export_options_clear(&own);
    }
    if (one_mode) {
        options->old_mode = TRUE;
        options->mode = first->screen_mode;
    } else if (one_depth) {
        options->depth = (gint)first->depth;
    }
    options->palette = default_colours ? EXPORT_PALETTE_DEFAULT : EXPORT_PALETTE_IMAGE;
}

static void attach_options(gint32 item, gboolean image, const gchar* name, const export_options* options)
{
    gchar* text = export_options_to_text(options);
    GimpParasite* parasite = gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT, (guint32)strlen(text), text);
    if (image)
        gimp_image_attach_parasite(item, parasite);
    else
        gimp_item_attach_parasite(item, parasite);
    gimp_parasite_free(parasite);
    g_free(text);
}

/* One error for a file none of whose sprites can be read. */
static void refuse_file(GError** error, const GString* refused, guint refusals)
{
    if (refusals == 1)
        g_set_error(error, SPRITE_ERROR, MIRVANE_NOT_SPRITE, "%s", refused->str);
    else
        g_set_error(error, SPRITE_ERROR, MIRVANE_NOT_SPRITE, "none of its sprites can be read:\n%s",
                    refused->str);
}

gint32 load_sprites(const gchar* filename, GError** error)
{
    mirvane_file* file = open_sprites(filename, error);
    if (file == NULL) return -1;
    gimp_progress_init_printf("Opening '%s'", gimp_filename_to_utf8(filename));
    GArray* good = g_array_new(FALSE, FALSE, sizeof(mirvane_sprite));
    GString* refused = g_string_new(NULL);
    guint refusals = 0;
    list_sprites(file, good, refused, &refusals);
    gint32 image = -1;
    if (good->len == 0) {
        refuse_file(error, refused, refusals);
        goto done;
    }

    guint width = 0, height = 0;
    for (guint k = 0; k < good->len; ++k) {
        const mirvane_sprite* sprite = &g_array_index(good, mirvane_sprite, k);
        width = MAX(width, MIN(sprite->width, MAX_SIDE));
        height = MAX(height, MIN(sprite->height, MAX_SIDE));
    }
    guint8 colour_map[256 * 3];
    guint32 colours = 0;
    const gboolean indexed = shared_palette(file, good, colour_map, &colours);
    image = gimp_image_new((gint)width, (gint)height, indexed ? GIMP_INDEXED : GIMP_RGB);
    if (image < 0) {
        g_set_error(error, SPRITE_ERROR, MIRVANE_NO_MEMORY, "GIMP made no image of %u x %u pixels", width,
                    height);
        goto done;
    }
    gimp_image_set_filename(image, filename);
    if (indexed) gimp_image_set_colormap(image, colour_map, (gint)colours);
    /* The image's resolution is the first sprite's pixel shape. */
    const mirvane_sprite* first = &g_array_index(good, mirvane_sprite, 0);
    if (first->x_dpi > 0 && first->y_dpi > 0) gimp_image_set_resolution(image, first->x_dpi, first->y_dpi);

    gchar* read_from = g_filename_display_basename(filename);
    gint layers = 0;
    gint32 first_layer = -1;
    for (guint k = 0; k < good->len; ++k) {
        const mirvane_sprite* sprite = &g_array_index(good, mirvane_sprite, k);
        GError* why = NULL;
        const gint32 layer = sprite_layer(file, sprite, image, indexed, &why);
        if (layer >= 0) {
            if (layers == 0) first_layer = layer;
            gimp_image_insert_layer(image, layer, 0, layers++);
            export_options own;
            form_of_sprite(sprite, read_from, &own);
            attach_options(layer, FALSE, LAYER_FORM_PARASITE, &own);
            export_options_clear(&own);
        } else {
            g_string_append_printf(refused, "%s%s", refused->len > 0 ? "\n" : "", why->message);
            ++refusals;
            g_error_free(why);
        }
        gimp_progress_update((gdouble)(k + 1) / good->len);
    }
    g_free(read_from);
    if (layers == 0) {
        gimp_image_delete(image);
        image = -1;
        refuse_file(error, refused, refusals);
        goto done;
    }
    gimp_image_resize_to_layers(image);
    /* The first sprite is the one shown and chosen, as in the file. */
    gimp_image_set_active_layer(image, first_layer);
    export_options shared;
    form_shared(good, &shared);
    attach_options(image, TRUE, OPTIONS_PARASITE, &shared);
    export_options_clear(&shared);
    if (refusals > 0) {
        gchar* name = g_filename_display_basename(filename);
        /* An export over the file would lose them: said before it can. */
        if (refusals == 1)
            g_message(
                "%s: a sprite cannot be read; it is not in the image, nor in a file exported from it:\n%s",
                name, refused->str);
        else
            g_message(
                "%s: %u of its sprites cannot be read; they are not in the image, nor in a file exported "
                "from it:\n%s",
                name, refusals, refused->str);
        g_free(name);
    }
    gimp_progress_update(1.0);

done:
    g_string_free(refused, TRUE);
    g_array_free(good, TRUE);
    mirvane_close(file);
    return image;
}

gint32 load_sprite_thumbnail(const gchar* filename, gint size, gint* width, gint* height, gint* type,
                             gint* layers, GError** error)
{
    mirvane_file* file = open_sprites(filename, error);
    if (file == NULL) return -1;
    mirvane_set_memory_budget(file, THUMBNAIL_BUDGET);
    const uint32_t count = mirvane_count(file);
    mirvane_sprite sprite;
    mirvane_error* why = NULL;
    /* The first sprite that can be read; where none can, why the first
     * cannot. */
    int code = mirvane_sprite_info(file, 0, &sprite, &why);
    for (uint32_t i = 1; i < count && code != MIRVANE_OK; ++i)
        if (mirvane_sprite_info(file, i, &sprite, NULL) == MIRVANE_OK) code = MIRVANE_OK;
    if (code != MIRVANE_OK) {
        set_sprite_error(error, code, why);
        mirvane_close(file);
        return -1;
    }
    mirvane_error_free(why);
    gint32 image = gimp_image_new((gint)MAX(1u, MIN(sprite.width, MAX_SIDE)),
                                  (gint)MAX(1u, MIN(sprite.height, MAX_SIDE)), GIMP_RGB);
    const gint32 layer = image >= 0 ? sprite_layer(file, &sprite, image, FALSE, error) : -1;
    mirvane_close(file);
    if (layer < 0) {
        if (image >= 0) gimp_image_delete(image);
        return -1;
    }
    gimp_image_insert_layer(image, layer, 0, 0);
    *width = (gint)sprite.width;
    *height = (gint)sprite.height;
    *type = sprite.mask != MIRVANE_MASK_NONE ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE;
    *layers = (gint)MAX(count, 1u);

    /* Pixels at their shape: small sprites enlarged by whole factors so
     * that pixel art stays crisp, large ones reduced to fit. */
    const gdouble shown_width = (gdouble)sprite.width * MAX(sprite.x_factor, 1u);
    const gdouble shown_height = (gdouble)sprite.height * MAX(sprite.y_factor, 1u);
    const gdouble fit = MIN(size / shown_width, size / shown_height);
    const gdouble factor = fit >= 1 ? floor(fit) : fit;
    const gint to_width = MAX(1, (gint)lround(shown_width * factor));
    const gint to_height = MAX(1, (gint)lround(shown_height * factor));
    if (to_width != (gint)sprite.width || to_height != (gint)sprite.height) {
        gimp_context_push();
        gimp_context_set_interpolation(fit >= 1 ? GIMP_INTERPOLATION_NONE : GIMP_INTERPOLATION_LINEAR);
        gimp_image_scale(image, to_width, to_height);
        gimp_context_pop();
    }
    return image;
}
