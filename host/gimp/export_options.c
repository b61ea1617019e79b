/* SPDX-License-Identifier: MIT */
#include "export_options.h"

#include <math.h>
#include <string.h>

#include "sprite_plugin.h"

/* Keeps an export's choices in one struct that owns its three strings, and turns them into text to
   store or into the mirvane_form to encode with. A struct has to go through export_options_init
   before anything else, since clearing it, copying into it and parsing over it free the strings it
   holds. Parsed text changes just the keys it names, so one stored choice can be laid over
   another. The last two functions find out what a form yields by encoding a single probe pixel and
   reading the sprite's details back. */
void export_options_init(export_options* options)
{
    memset(options, 0, sizeof *options);
    options->palette = EXPORT_PALETTE_IMAGE;
}

void export_options_clear(export_options* options)
{
    /* Each pointer is left NULL, so a cleared struct can be cleared again or copied into; the
       numbers and flags keep their values. */
    g_clear_pointer(&options->palette_file, g_free);
    g_clear_pointer(&options->sprite_name, g_free);
    g_clear_pointer(&options->read_from, g_free);
}

void export_options_copy(export_options* to, const export_options* from)
{
    /* Duplicated before `to` is cleared, so that copying a struct onto itself works too. The
       assignment below brings the pointers of `from` along, and they must be replaced at once:
       otherwise both structs would own the same strings and free them twice. */
    gchar* file = g_strdup(from->palette_file);
    gchar* name = g_strdup(from->sprite_name);
    gchar* read_from = g_strdup(from->read_from);
    export_options_clear(to);
    *to = *from;
    to->palette_file = file;
    to->sprite_name = name;
    to->read_from = read_from;
}

/* `field` set to `text`, or NULL for an empty one. */
static void set_text(gchar** field, const gchar* text)
{
    /* The old string goes first, so a later text replaces an earlier one. `text` lies in the
       parser's temporary copy, hence the duplicate. */
    g_free(*field);
    *field = text[0] != '\0' ? g_strdup(text) : NULL;
}

gchar* export_options_to_text(const export_options* options)
{
    /* A value is the rest of its line: a name may hold anything but a
     * line's end. */
    gchar x_dpi[G_ASCII_DTOSTR_BUF_SIZE], y_dpi[G_ASCII_DTOSTR_BUF_SIZE];
    /* Written with a point whatever the locale. A printf under a comma locale would give "22,5",
       which g_ascii_strtod reads back as 22. */
    g_ascii_dtostr(x_dpi, sizeof x_dpi, options->x_dpi);
    g_ascii_dtostr(y_dpi, sizeof y_dpi, options->y_dpi);
    /* Every key is written, even for a NULL string, so this text read over other options replaces
       them all: an empty "palette-file=" removes a file set before. */
    return g_strdup_printf(
        "depth=%d\nold-mode=%d\nmode=%d\npalette=%d\nalpha=%d\ndither=%d\nx-dpi=%s\ny-dpi=%s\n"
        "one-form=%d\npalette-file=%s\nname=%s\nread-from=%s\n",
        options->depth, options->old_mode ? 1 : 0, options->mode, options->palette, options->alpha ? 1 : 0,
        options->dither ? 1 : 0, x_dpi, y_dpi, options->one_form ? 1 : 0,
        options->palette_file != NULL ? options->palette_file : "",
        options->sprite_name != NULL ? options->sprite_name : "",
        options->read_from != NULL ? options->read_from : "");
}

static gint number_of(const gchar* text)
{
    return (gint)g_ascii_strtoll(text, NULL, 10);
}

void export_options_from_text(export_options* options, const gchar* text, gsize size)
{
    /* The text need not end in a zero byte: the plug-in stores it by its strlen, without one. */
    gchar* copy = g_strndup(text, size);
    gchar** lines = g_strsplit(copy, "\n", -1);
    for (gchar** line = lines; *line != NULL; ++line) {
        /* The first '=' splits the line, so "name=a=b" gives the key "name" and the value "a=b". */
        gchar* value = strchr(*line, '=');
        /* This also passes over the empty piece that g_strsplit leaves after the last line's end. */
        if (value == NULL) continue;
        *value++ = '\0';
        if (strcmp(*line, "depth") == 0)
            options->depth = number_of(value);
        else if (strcmp(*line, "old-mode") == 0)
            options->old_mode = number_of(value) != 0;
        else if (strcmp(*line, "mode") == 0)
            options->mode = number_of(value);
        else if (strcmp(*line, "palette") == 0)
            options->palette = number_of(value);
        else if (strcmp(*line, "alpha") == 0)
            options->alpha = number_of(value) != 0;
        else if (strcmp(*line, "dither") == 0)
            options->dither = number_of(value) != 0;
        else if (strcmp(*line, "x-dpi") == 0)
            options->x_dpi = g_ascii_strtod(value, NULL);
        else if (strcmp(*line, "y-dpi") == 0)
            options->y_dpi = g_ascii_strtod(value, NULL);
        else if (strcmp(*line, "one-form") == 0)
            options->one_form = number_of(value) != 0;
        else if (strcmp(*line, "palette-file") == 0)
            set_text(&options->palette_file, value);
        else if (strcmp(*line, "name") == 0)
            set_text(&options->sprite_name, value);
        else if (strcmp(*line, "read-from") == 0)
            set_text(&options->read_from, value);
    }
    g_strfreev(lines);
    g_free(copy);
}

gboolean export_options_form(const export_options* options, mirvane_form* form, GError** error)
{
    mirvane_form_init(form);
    /* A negative depth becomes 0 here; cast as it is, -1 would turn into 4294967295. */
    form->depth = options->depth > 0 ? (uint32_t)options->depth : 0;
    form->mode = options->old_mode ? options->mode : -1;
    /* Both densities are set or neither: a 0 or a NaN in one fails the comparisons and leaves what
       mirvane_form_init put there. 90.4 by 45 sets 90 and 45. */
    if (!options->old_mode && options->x_dpi >= 1 && options->y_dpi >= 1 && options->x_dpi <= G_MAXUINT32 &&
        options->y_dpi <= G_MAXUINT32) {
        form->x_dpi = (uint32_t)lround(options->x_dpi);
        form->y_dpi = (uint32_t)lround(options->y_dpi);
    }
    form->alpha = options->alpha ? 1 : 0;
    form->dither = options->dither ? 1 : 0;
    mirvane_error* why = NULL;
    switch (options->palette) {
    case EXPORT_PALETTE_IMAGE:
        form->palette = MIRVANE_PALETTE_OWN;
        break;
    case EXPORT_PALETTE_DEFAULT:
        form->palette = MIRVANE_PALETTE_DEFAULT;
        break;
    case EXPORT_PALETTE_FILE: {
        if (options->palette_file == NULL || options->palette_file[0] == '\0') {
            g_set_error(error, SPRITE_ERROR, MIRVANE_UNSUPPORTED, "no palette file chosen");
            return FALSE;
        }
        gchar* bytes = NULL;
        gsize size = 0;
        GError* read_error = NULL;
        if (!g_file_get_contents(options->palette_file, &bytes, &size, &read_error)) {
            /* The message is copied into the caller's error, so read_error can be freed right
               after. */
            g_set_error(error, SPRITE_ERROR, MIRVANE_UNREADABLE, "the palette: %s", read_error->message);
            g_error_free(read_error);
            return FALSE;
        }
        const int code = mirvane_form_palette_from(form, bytes, size, &why);
        g_free(bytes);
        if (code != MIRVANE_OK) {
            set_sprite_error(error, code, why);
            return FALSE;
        }
        break;
    }
    /* Reachable, since the palette is a plain integer that stored text or a script's parameter may
       set to anything. */
    default:
        g_set_error(error, SPRITE_ERROR, MIRVANE_UNSUPPORTED,
                    "palette %d is none of 0 (the image's), 1 (RISC OS's default) or 2 (from a file)",
                    options->palette);
        return FALSE;
    }
    /* Checked last, with the palette already in place, so the form is judged as it will be used. */
    const int code = mirvane_form_check(form, &why);
    if (code != MIRVANE_OK) {
        set_sprite_error(error, code, why);
        return FALSE;
    }
    return TRUE;
}

/* A pixel made into a sprite of `form`, and what its header says. */
static gboolean made_sprite(const mirvane_form* form, gdouble x_density, gdouble y_density,
                            mirvane_sprite* out)
{
    static const uint8_t pixel[4] = {0, 0, 0, 255};
    mirvane_picture picture;
    memset(&picture, 0, sizeof picture);
    picture.name = "probe";
    picture.width = 1;
    picture.height = 1;
    picture.rgba = pixel;
    picture.x_density = x_density;
    picture.y_density = y_density;
    picture.per_inch = 1;
    mirvane_bytes* bytes = NULL;
    if (mirvane_encode(&picture, 1, form, &bytes, NULL) != MIRVANE_OK) return FALSE;
    mirvane_file* file = NULL;
    /* The file is opened over the bytes' own data, so it is closed before they are freed. */
    gboolean ok =
        mirvane_open_view(mirvane_bytes_data(bytes), mirvane_bytes_size(bytes), &file, NULL) == MIRVANE_OK &&
        mirvane_sprite_info(file, 0, out, NULL) == MIRVANE_OK;
    mirvane_close(file);
    mirvane_bytes_free(bytes);
    return ok;
}

gchar* screen_mode_label(gint mode)
{
    mirvane_form form;
    mirvane_form_init(&form);
    form.mode = mode;
    mirvane_sprite sprite;
    if (mirvane_form_check(&form, NULL) != MIRVANE_OK || !made_sprite(&form, 0, 0, &sprite)) return NULL;
    return g_strdup_printf("Mode %d: %u colours, %g x %g dpi", mode, sprite.colours, sprite.x_dpi,
                           sprite.y_dpi);
}

void new_format_dpi(gdouble x_resolution, gdouble y_resolution, gdouble* x_dpi, gdouble* y_dpi)
{
    mirvane_form form;
    mirvane_form_init(&form);
    mirvane_sprite sprite;
    /* A failure gives 0 for both, which in export_options stands for the image's resolution. */
    if (!made_sprite(&form, x_resolution, y_resolution, &sprite)) {
        *x_dpi = *y_dpi = 0;
        return;
    }
    *x_dpi = sprite.x_dpi;
    *y_dpi = sprite.y_dpi;
}
