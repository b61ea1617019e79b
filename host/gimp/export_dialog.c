/* SPDX-License-Identifier: MIT */
#include "export_dialog.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include "sprite_export.h"
#include "sprite_plugin.h"

/* The screen modes there are: 0 to 28, a few of them without pixels. */
#define LAST_SCREEN_MODE 28
/* The mode combo's value for the new format. */
#define NEW_FORMAT (-1)

/* The dialog's input widgets and its message label, gathered so that read_widgets and the
   "changed" handler reach them through one pointer. The one instance lives on export_dialog_run's
   stack and the signals hold its address, so the dialog must be destroyed before that function
   returns, as it is. */
typedef struct dialog_widgets {
    GtkWidget* one_form; /* NULL where no layer has a form of its own */
    GtkWidget* mode;
    GtkWidget* depth;
    GtkWidget* palette;
    GtkWidget* palette_file;
    GtkWidget* dither;
    GtkWidget* mask;
    GtkWidget* problem;
} dialog_widgets;

/* Gives the value stored with the chosen item, not its row number; 0 stands when no item is
   active. */
static gint active(GtkWidget* combo)
{
    gint value = 0;
    gimp_int_combo_box_get_active(GIMP_INT_COMBO_BOX(combo), &value);
    return value;
}

/* Turns the widgets' state into options. `options` must already be initialised, since its old
   palette_file is freed here. Insensitive widgets keep their values, so combinations that don't go
   together are ruled out again here rather than left to the greying. */
static void read_widgets(const dialog_widgets* w, export_options* options)
{
    const gint mode = active(w->mode);
    /* With NEW_FORMAT chosen, old_mode is false and mode becomes 0, so -1 never gets into the
       options; with mode 12 chosen, old_mode is true, mode is 12 and depth is 0, whatever the
       greyed depth combo still shows. */
    options->old_mode = mode != NEW_FORMAT;
    options->mode = mode != NEW_FORMAT ? mode : 0;
    options->depth = options->old_mode ? 0 : active(w->depth);
    options->palette = active(w->palette);
    g_free(options->palette_file);
    /* The chooser returns a newly allocated name, or NULL when no file is chosen, and the options
       own it from here. It is read whichever palette is chosen, so a picked file is kept. */
    options->palette_file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(w->palette_file));
    options->dither = options->palette != EXPORT_PALETTE_IMAGE &&
                      gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->dither));
    options->alpha = !options->old_mode && active(w->mask) != 0;
    options->one_form = w->one_form != NULL && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->one_form));
}

/* Only what goes together can be chosen: a screen mode states the depth
 * and has no alpha mask, sprites of more than 8 bits have no palette,
 * and dithering needs colours to come near. */
static void update_sensitivity(GtkWidget* changed, gpointer data)
{
    (void)changed;
    const dialog_widgets* w = data;
    const gboolean old_mode = active(w->mode) != NEW_FORMAT;
    /* Depth 0, the fewest bits, doesn't count as full colour, so the palette stays open to choice;
       16 and 32 do. */
    const gboolean full_colour = !old_mode && active(w->depth) > 8;
    const gint palette = active(w->palette);
    gtk_widget_set_sensitive(w->depth, !old_mode);
    gtk_widget_set_sensitive(w->mask, !old_mode);
    /* Choosing another item emits "changed" and so runs this handler again inside itself. That
       ends there, because setting an item that is already active emits nothing. */
    if (old_mode) gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(w->mask), 0);
    gtk_widget_set_sensitive(w->palette, !full_colour);
    /* `palette` keeps the value read before this reset, but the two lines below stay right:
       full_colour alone makes both widgets insensitive. */
    if (full_colour && palette != EXPORT_PALETTE_IMAGE)
        gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(w->palette), EXPORT_PALETTE_IMAGE);
    gtk_widget_set_sensitive(w->palette_file, !full_colour && palette == EXPORT_PALETTE_FILE);
    gtk_widget_set_sensitive(w->dither, !full_colour && palette != EXPORT_PALETTE_IMAGE);
    gtk_widget_hide(w->problem);
}

/* Builds the combo with the new format first, labelled with the resolution that new_format_dpi
   derives from the image's own, then the numbered screen modes. Each item's stored value is the
   mode number itself. */
static GtkWidget* mode_combo(gint32 image)
{
    gdouble x_resolution = 0, y_resolution = 0, x_dpi = 0, y_dpi = 0;
    gimp_image_get_resolution(image, &x_resolution, &y_resolution);
    new_format_dpi(x_resolution, y_resolution, &x_dpi, &y_dpi);
    gchar* label =
        g_strdup_printf("None: the new format at %g x %g dpi (RISC OS 3.5 and later)", x_dpi, y_dpi);
    GtkWidget* combo = gimp_int_combo_box_new(label, NEW_FORMAT, NULL);
    g_free(label);
    for (gint mode = 0; mode <= LAST_SCREEN_MODE; ++mode) {
        /* A mode with no label is left out of the list, so row numbers and mode numbers can
           differ; g_free accepts the NULL. */
        label = screen_mode_label(mode);
        if (label != NULL)
            gimp_int_combo_box_append(GIMP_INT_COMBO_BOX(combo), GIMP_INT_STORE_VALUE, mode,
                                      GIMP_INT_STORE_LABEL, label, -1);
        g_free(label);
    }
    return combo;
}

/* Returns the widget it was given, so that a caller can build, place and keep it in one
   expression. */
static GtkWidget* add_row(GtkWidget* table, gint row, const gchar* text, GtkWidget* widget)
{
    gimp_table_attach_aligned(GTK_TABLE(table), 0, row, text, 0.0, 0.5, widget, 1, FALSE);
    return widget;
}

/* Runs the dialog starting from `options` and returns TRUE once an acceptable form is confirmed.
   On any other ending it returns FALSE and leaves `options` as they were. */
gboolean export_dialog_run(gint32 image, export_options* options)
{
    GtkWidget* dialog = gimp_export_dialog_new(FORMAT_NAME, PLUG_IN_BINARY, SAVE_PROC);
    GtkWidget* box = gtk_vbox_new(FALSE, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(gimp_export_dialog_get_content_area(dialog)), box, TRUE, TRUE, 0);

    /* How many layers were read from a sprite file, and keep its form. */
    gint layers = 0, read = 0;
    gint32* visible = visible_layers(image, &layers);
    for (gint k = 0; k < layers; ++k) {
        /* This is a copy of the parasite, to be freed on each pass; NULL, for a layer without one,
           may be freed too. */
        GimpParasite* form = gimp_item_get_parasite(visible[k], LAYER_FORM_PARASITE);
        read += form != NULL ? 1 : 0;
        gimp_parasite_free(form);
    }
    gchar* text = NULL;
    if (layers == 1) {
        /* As RISC OS holds it, in lower case. */
        gchar* name = layer_sprite_name(visible[0]);
        gchar* lower = g_ascii_strdown(name, -1);
        text = g_strdup_printf("The visible layer becomes the sprite \u201c%s\u201d.", lower);
        g_free(lower);
        g_free(name);
    } else {
        text = g_strdup_printf("Each of the %d visible layers becomes a sprite named after it.", layers);
    }
    g_free(visible);
    GtkWidget* intro = gtk_label_new(text);
    g_free(text);
    gtk_misc_set_alignment(GTK_MISC(intro), 0.0, 0.5);
    gtk_box_pack_start(GTK_BOX(box), intro, FALSE, FALSE, 0);

    dialog_widgets w;
    w.one_form = NULL;
    if (read > 0) {
        const gint others = layers - read;
        /* With 5 visible layers of which 2 were read, others is 3 and the text speaks of "The 2
           sprites" and "layers take this one"; with 2 and 1 it is "The sprite" and "layer takes
           this one". */
        text = others == 0 ? g_strdup("Sprites keep the _form they were read in")
               : read == 1
                   ? g_strdup_printf("The sprite read from a file keeps its _form, the other %s",
                                     others == 1 ? "layer takes this one" : "layers take this one")
                   : g_strdup_printf("The %d sprites read from a file keep their _form, the other %s", read,
                                     others == 1 ? "layer takes this one" : "layers take this one");
        GtkWidget* keep = gtk_radio_button_new_with_mnemonic(NULL, text);
        g_free(text);
        /* Both buttons share a group, so only this one needs keeping: when it is off, the other is
           on. */
        w.one_form = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(keep),
                                                                    "_Every layer takes this form");
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.one_form), options->one_form);
        gtk_box_pack_start(GTK_BOX(box), keep, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), w.one_form, FALSE, FALSE, 0);
    }

    GtkWidget* table = gtk_table_new(6, 2, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    gtk_table_set_col_spacings(GTK_TABLE(table), 6);
    gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);

    w.mode = add_row(table, 0, "Screen _mode:", mode_combo(image));
    /* The stored values are bits per pixel, which update_sensitivity compares with 8; 0 leaves the
       depth to each layer. */
    w.depth = add_row(table, 1, "_Depth:",
                      gimp_int_combo_box_new("The fewest bits that hold each layer", 0, "1 bit: 2 colours", 1,
                                             "2 bits: 4 colours", 2, "4 bits: 16 colours", 4,
                                             "8 bits: 256 colours", 8, "16 bits: 32,768 colours", 16,
                                             "32 bits: 16 million colours", 32, NULL));
    w.palette = add_row(table, 2, "_Palette:",
                        gimp_int_combo_box_new("The image's own colours", EXPORT_PALETTE_IMAGE,
                                               "RISC OS's default colours", EXPORT_PALETTE_DEFAULT,
                                               "The colours of a file", EXPORT_PALETTE_FILE, NULL));
    w.palette_file = add_row(
        table, 3, "Palette _file:",
        gtk_file_chooser_button_new("A RISC OS palette, or a sprite file", GTK_FILE_CHOOSER_ACTION_OPEN));
    /* The check button carries its own label, so it goes straight into the second column of row 4
       instead of through add_row. */
    w.dither = gtk_check_button_new_with_mnemonic("D_ither to the palette's colours");
    gtk_table_attach(GTK_TABLE(table), w.dither, 1, 2, 4, 5, GTK_FILL, GTK_FILL, 0, 0);
    w.mask = add_row(table, 5, "_Transparency:",
                     gimp_int_combo_box_new("A mask: a pixel shows or not (every RISC OS)", 0,
                                            "An alpha mask: partly transparent pixels (RISC OS 5)", 1, NULL));
    w.problem = gtk_label_new(NULL);
    gtk_misc_set_alignment(GTK_MISC(w.problem), 0.0, 0.5);
    gtk_label_set_line_wrap(GTK_LABEL(w.problem), TRUE);
    gtk_box_pack_start(GTK_BOX(box), w.problem, FALSE, FALSE, 0);

    /* The starting values are set before the signals are connected, so the handler doesn't run on
       a half-filled dialog. */
    gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(w.mode), options->old_mode ? options->mode : NEW_FORMAT);
    gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(w.depth), options->depth);
    gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(w.palette), options->palette);
    if (options->palette_file != NULL)
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(w.palette_file), options->palette_file);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.dither), options->dither);
    gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(w.mask), options->alpha ? 1 : 0);
    for (GtkWidget** combo = (GtkWidget*[]){w.mode, w.depth, w.palette, w.mask, NULL}; *combo != NULL;
         ++combo)
        g_signal_connect(*combo, "changed", G_CALLBACK(update_sensitivity), &w);
    /* Any other choice makes what was said of the last one old. */
    g_signal_connect_swapped(w.palette_file, "file-set", G_CALLBACK(gtk_widget_hide), w.problem);
    g_signal_connect_swapped(w.dither, "toggled", G_CALLBACK(gtk_widget_hide), w.problem);
    if (w.one_form != NULL)
        g_signal_connect_swapped(w.one_form, "toggled", G_CALLBACK(gtk_widget_hide), w.problem);
    gtk_widget_show_all(dialog);
    /* This must follow gtk_widget_show_all, which would also show the empty problem label: the
       call hides it again and fits the sensitivities to the starting values. */
    update_sensitivity(NULL, &w);

    /* A form that cannot be (no palette file, one that is none) is told
     * in the dialog, which stays open. */
    gboolean chosen = FALSE;
    /* Any response but OK, such as cancelling or closing the window, ends the loop with `chosen`
       still FALSE. */
    while (gimp_dialog_run(GIMP_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        export_options tried;
        /* The choices are tried on a copy, so a refused attempt doesn't touch the caller's
           options. */
        export_options_init(&tried);
        export_options_copy(&tried, options);
        read_widgets(&w, &tried);
        mirvane_form form;
        GError* error = NULL;
        /* The form itself isn't used afterwards; building it is the test. A FALSE return must come
           with `error` set, since its message is read unchecked. */
        if (export_options_form(&tried, &form, &error)) {
            export_options_copy(options, &tried);
            export_options_clear(&tried);
            chosen = TRUE;
            break;
        }
        gtk_label_set_text(GTK_LABEL(w.problem), error->message);
        gtk_widget_show(w.problem);
        g_error_free(error);
        export_options_clear(&tried);
    }
    gtk_widget_destroy(dialog);
    return chosen;
}
