/* SPDX-License-Identifier: MIT */
/* GIMP's file plug-in for RISC OS sprite files, over the C interface of
 * the host library: its procedures, registered by the MIME type, the
 * format's own ending and the MIME rule's bytes, and the runs GIMP asks
 * of them. */
#include <string.h>

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include "export_dialog.h"
#include "export_options.h"
#include "sprite_export.h"
#include "sprite_load.h"
#include "sprite_plugin.h"

/* Connects GIMP to the sprite code: query tells GIMP which procedures exist and which files they
   handle, and run is called with a procedure's name and parameters and passes them to the loader,
   the thumbnail loader or run_export. An export gathers its options, brings the image into a shape
   that can be written, may show the dialog, writes the file and remembers the choice. Failures
   travel as a GError whose domain is the quark made here, and run hands its message to GIMP as a
   second return value. */
GQuark sprite_error_quark(void)
{
    return g_quark_from_static_string("riscos-sprite-error-quark");
}

/* Takes over `why` and frees it, so a caller must not touch it afterwards. Without one, the code's
   name serves as the message. */
void set_sprite_error(GError** error, int code, mirvane_error* why)
{
    /* The message goes through "%s" because it may quote names from a file, where a percent sign
       would be read as a format. */
    g_set_error(error, SPRITE_ERROR, code, "%s",
                why != NULL ? mirvane_error_message(why) : mirvane_code_name(code));
    mirvane_error_free(why);
}

/* run picks the filename by its position, param[1], and accepts a call only with exactly this many
   parameters, so the table and run have to change together. */
static const GimpParamDef load_args[] = {
    {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
    {GIMP_PDB_STRING, "filename", "The name of the file to load"},
    {GIMP_PDB_STRING, "raw-filename", "The name entered"},
};
static const GimpParamDef load_results[] = {
    {GIMP_PDB_IMAGE, "image", "Output image"},
};
/* No run mode comes first here, so the filename is param[0] and the size param[1]. */
static const GimpParamDef thumb_args[] = {
    {GIMP_PDB_STRING, "filename", "The name of the file to load"},
    {GIMP_PDB_INT32, "thumb-size", "Preferred thumbnail size"},
};
/* With the status in front these make six values, the size of the array in run, which fills them
   in this order. */
static const GimpParamDef thumb_results[] = {
    {GIMP_PDB_IMAGE, "image", "Thumbnail image"},
    {GIMP_PDB_INT32, "image-width", "Width of the first sprite"},
    {GIMP_PDB_INT32, "image-height", "Height of the first sprite"},
    {GIMP_PDB_INT32, "image-type", "Type of the first sprite's layer"},
    {GIMP_PDB_INT32, "image-layers", "Sprites in the file"},
};
/* run_export reads these by index: the first five are the common ones, and depth to one-form are
   param[5] to param[12]. An entry put in between shifts all that follow it. */
static const GimpParamDef save_args[] = {
    {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
    {GIMP_PDB_IMAGE, "image", "Input image"},
    {GIMP_PDB_DRAWABLE, "drawable", "Drawable to export (every visible layer becomes a sprite)"},
    {GIMP_PDB_STRING, "filename", "The name of the file to export the image in"},
    {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    {GIMP_PDB_INT32, "depth",
     "Bits a pixel, 1, 2, 4, 8, 16 or 32; 0 for the fewest that hold each layer exactly"},
    {GIMP_PDB_INT32, "old-mode",
     "TRUE: an old screen mode (for RISC OS 3.1), FALSE: the new format at the image's resolution"},
    {GIMP_PDB_INT32, "mode", "The old screen mode, 0 to 28 but 3, 7 and 22: its depth and pixel shape"},
    {GIMP_PDB_INT32, "palette",
     "0: the layers' own colours, 1: RISC OS's default colours of the depth (not written), 2: those of "
     "palette-file"},
    {GIMP_PDB_STRING, "palette-file",
     "A RISC OS palette file, or a sprite file whose first sprite's colours to take"},
    {GIMP_PDB_INT32, "alpha-mask", "TRUE: an 8-bit alpha mask (RISC OS 5), FALSE: a mask a pixel shows by"},
    {GIMP_PDB_INT32, "dither", "TRUE: Floyd-Steinberg dithering to the default or given palette"},
    {GIMP_PDB_INT32, "one-form",
     "TRUE: every layer in this form; FALSE: layers read from a sprite file keep the form they were read in"},
};
/* The arguments GIMP's own callers give every export procedure. */
#define SAVE_COMMON_ARGS 5

#define AUTHOR "The Mirvane authors"
#define DATE "2027"

/* Only describes the procedures; no image is touched. Each one is installed before its handlers
   are registered, because GIMP attaches a handler to a procedure it already knows by name. */
static void query(void)
{
    gimp_install_procedure(
        LOAD_PROC, "Loads " FORMAT_NAME " files",
        "Every sprite of the file becomes a layer of its own size named after it, its mask the "
        "layer's alpha, the first sprite's pixel shape the image's resolution. Sprites of up "
        "to 8 bits that share their colours make an indexed image.",
        AUTHOR, AUTHOR, DATE, FORMAT_NAME, NULL, GIMP_PLUGIN, G_N_ELEMENTS(load_args),
        G_N_ELEMENTS(load_results), load_args, load_results);
    gimp_register_file_handler_mime(LOAD_PROC, MIRVANE_SPRITE_MIME_TYPE);
    gimp_register_magic_load_handler(LOAD_PROC, MIRVANE_GIMP_EXTENSIONS, "", MIRVANE_GIMP_MAGICS);

    gimp_install_procedure(LOAD_THUMB_PROC, "Loads a preview of a " FORMAT_NAME " file",
                           "The first sprite that can be read, small ones enlarged by whole factors.", AUTHOR,
                           AUTHOR, DATE, NULL, NULL, GIMP_PLUGIN, G_N_ELEMENTS(thumb_args),
                           G_N_ELEMENTS(thumb_results), thumb_args, thumb_results);
    /* Ties the preview to the load procedure, so GIMP knows which one to ask for files that
       LOAD_PROC opens. */
    gimp_register_thumbnail_loader(LOAD_PROC, LOAD_THUMB_PROC);

    /* The "*" accepts every image type. There are no results besides the status, hence the 0 and
       the NULL. */
    gimp_install_procedure(
        SAVE_PROC, "Exports " FORMAT_NAME " files",
        "Every visible layer becomes a sprite named after it, from the top. Layers read from "
        "a sprite file keep the form they were read in unless one-form is given; the others "
        "take the depth, an old screen mode or the new format at the image's resolution, the "
        "palette and the mask given. A name RISC OS cannot hold, two layers of one name, or "
        "more colours than a form holds are refused, and nothing is written.",
        AUTHOR, AUTHOR, DATE, FORMAT_NAME, "*", GIMP_PLUGIN, G_N_ELEMENTS(save_args), 0, save_args, NULL);
    gimp_register_file_handler_mime(SAVE_PROC, MIRVANE_SPRITE_MIME_TYPE);
    gimp_register_save_handler(SAVE_PROC, MIRVANE_GIMP_EXTENSIONS, "");
}

/* The form last exported in, then the one the image was read or last
 * exported in. */
static void remembered_options(gint32 image, export_options* options)
{
    /* The order decides which wins: the image's parasite is read second and names every key, so
       with depth=4 from the last export and depth=8 on the image, 8 is used. Where neither exists,
       the caller's defaults stay. */
    const gint size = gimp_get_data_size(SAVE_PROC);
    if (size > 0) {
        gchar* text = g_malloc((gsize)size);
        if (gimp_get_data(SAVE_PROC, text)) export_options_from_text(options, text, (gsize)size);
        g_free(text);
    }
    GimpParasite* parasite = gimp_image_get_parasite(image, OPTIONS_PARASITE);
    if (parasite != NULL) {
        export_options_from_text(options, gimp_parasite_data(parasite),
                                 (gsize)gimp_parasite_data_size(parasite));
        gimp_parasite_free(parasite);
    }
}

/* Stores the same text twice: under the procedure's name for the next export of any image in this
   GIMP session, and on the image, where a persistent parasite is saved along with it in GIMP's own
   format. */
static void remember_options(gint32 image, const export_options* options)
{
    gchar* text = export_options_to_text(options);
    /* The final zero byte is not counted; the reader goes by the stored size instead. */
    const guint32 size = (guint32)strlen(text);
    gimp_set_data(SAVE_PROC, text, size);
    GimpParasite* parasite = gimp_parasite_new(OPTIONS_PARASITE, GIMP_PARASITE_PERSISTENT, size, text);
    gimp_image_attach_parasite(image, parasite);
    gimp_parasite_free(parasite);
    g_free(text);
}

static gboolean masked_layers(gint32 image)
{
    gint count = 0;
    gint32* layers = gimp_image_get_layers(image, &count);
    gboolean masked = FALSE;
    /* A layer without a mask gives -1. The loop ends at the first mask found, as one is enough to
       need a copy. */
    for (gint k = 0; k < count && !masked; ++k) masked = gimp_layer_get_mask(layers[k]) >= 0;
    g_free(layers);
    return masked;
}

static GimpPDBStatusType run_export(gint nparams, const GimpParam* param, GError** error)
{
    const GimpRunMode run_mode = (GimpRunMode)param[0].data.d_int32;
    const gint32 original = param[1].data.d_image;
    /* `image` may come to mean a copy further down, while `original` stays the caller's.
       `drawable` serves gimp_export_image alone, since the export takes every visible layer. */
    gint32 image = original, drawable = param[2].data.d_drawable;
    const gchar* filename = param[3].data.d_string;
    export_options options;
    export_options_init(&options);
    if (run_mode == GIMP_RUN_NONINTERACTIVE) {
        /* A script gives either the five common parameters, and gets the defaults, or all
           thirteen; anything between would leave the indices below without values. Nothing is
           allocated yet, so returning here needs no cleaning up. */
        if (nparams != SAVE_COMMON_ARGS && nparams != (gint)G_N_ELEMENTS(save_args))
            return GIMP_PDB_CALLING_ERROR;
        if (nparams > SAVE_COMMON_ARGS) {
            options.depth = param[5].data.d_int32;
            options.old_mode = param[6].data.d_int32 != 0;
            options.mode = param[7].data.d_int32;
            options.palette = param[8].data.d_int32;
            /* Duplicated because export_options_clear frees it, while the parameter belongs to
               GIMP. */
            options.palette_file = g_strdup(param[9].data.d_string);
            options.alpha = param[10].data.d_int32 != 0;
            options.dither = param[11].data.d_int32 != 0;
            options.one_form = param[12].data.d_int32 != 0;
        }
    } else {
        /* Both the interactive run and the one with the last values start from here; the latter is
           then exported without the dialog. */
        remembered_options(image, &options);
    }

    GimpPDBStatusType status = GIMP_PDB_SUCCESS;
    GimpExportReturn exported = GIMP_EXPORT_IGNORE;
    if (run_mode != GIMP_RUN_NONINTERACTIVE) {
        /* Needed before gimp_export_image, which may show a dialog of its own. */
        gimp_ui_init(PLUG_IN_BINARY, FALSE);
        /* Layer groups merged and masks applied, on a copy. */
        exported = gimp_export_image(&image, &drawable, FORMAT_NAME,
                                     GIMP_EXPORT_CAN_HANDLE_RGB | GIMP_EXPORT_CAN_HANDLE_GRAY |
                                         GIMP_EXPORT_CAN_HANDLE_INDEXED | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                                         GIMP_EXPORT_CAN_HANDLE_LAYERS);
        if (exported == GIMP_EXPORT_CANCEL) status = GIMP_PDB_CANCEL;
    } else if (masked_layers(image)) {
        /* GIMP's export asks before it applies masks: a script's layers
         * have theirs applied on a copy, as its answer would. */
        image = gimp_image_duplicate(image);
        gint count = 0;
        gint32* layers = gimp_image_get_layers(image, &count);
        for (gint k = 0; k < count; ++k)
            if (gimp_layer_get_mask(layers[k]) >= 0) gimp_layer_remove_mask(layers[k], GIMP_MASK_APPLY);
        g_free(layers);
        /* Marks `image` as a copy, just as gimp_export_image does, so that it is deleted at the
           end. */
        exported = GIMP_EXPORT_EXPORT;
    }
    if (status == GIMP_PDB_SUCCESS && run_mode == GIMP_RUN_INTERACTIVE && !export_dialog_run(image, &options))
        status = GIMP_PDB_CANCEL;
    if (status == GIMP_PDB_SUCCESS)
        status =
            export_sprites(filename, image, &options, error) ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
    /* Kept on the original, as a copy is about to be deleted. A cancelled or failed export changes
       nothing that is remembered; a script's successful one is remembered too. */
    if (status == GIMP_PDB_SUCCESS) remember_options(original, &options);
    /* Only for a copy: with GIMP_EXPORT_IGNORE `image` is still the user's own, which must stay
       open. */
    if (exported == GIMP_EXPORT_EXPORT) gimp_image_delete(image);
    export_options_clear(&options);
    return status;
}

static void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals,
                GimpParam** return_vals)
{
    /* Static because GIMP reads the values after run has returned. */
    static GimpParam values[6];
    /* GIMP reads the message after the run: kept until the next. */
    static GError* error = NULL;
    g_clear_error(&error);
    /* Layer pixels are read and written through GEGL buffers, so GEGL has to be started before any
       procedure's work. */
    gegl_init(NULL, NULL);
    *nreturn_vals = 1;
    *return_vals = values;
    values[0].type = GIMP_PDB_STATUS;
    /* What GIMP gets for an unknown name or a wrong number of parameters, where no branch below is
       taken. */
    GimpPDBStatusType status = GIMP_PDB_CALLING_ERROR;

    if (strcmp(name, LOAD_PROC) == 0 && nparams == G_N_ELEMENTS(load_args)) {
        const gint32 image = load_sprites(param[1].data.d_string, &error);
        status = image >= 0 ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
        if (image >= 0) {
            *nreturn_vals = 2;
            values[1].type = GIMP_PDB_IMAGE;
            values[1].data.d_image = image;
        }
    } else if (strcmp(name, LOAD_THUMB_PROC) == 0 && nparams == G_N_ELEMENTS(thumb_args)) {
        gint width = 0, height = 0, type = 0, layers = 0;
        const gint32 image = load_sprite_thumbnail(param[0].data.d_string, param[1].data.d_int32, &width,
                                                   &height, &type, &layers, &error);
        status = image >= 0 ? GIMP_PDB_SUCCESS : GIMP_PDB_EXECUTION_ERROR;
        if (image >= 0) {
            *nreturn_vals = 6;
            values[1].type = GIMP_PDB_IMAGE;
            values[1].data.d_image = image;
            /* In the order of thumb_results after the image: width to values[2], layers to
               values[5]. */
            const gint told[] = {width, height, type, layers};
            for (gsize k = 0; k < G_N_ELEMENTS(told); ++k) {
                values[k + 2].type = GIMP_PDB_INT32;
                values[k + 2].data.d_int32 = told[k];
            }
        }
    } else if (strcmp(name, SAVE_PROC) == 0 && nparams >= SAVE_COMMON_ARGS) {
        /* Only the minimum is checked before this call; run_export checks the exact number for
           scripts. */
        status = run_export(nparams, param, &error);
    }

    /* The message takes the place of any result. A cancelled export sets no error and so returns
       its status alone. The string still belongs to `error`, which is why that is cleared at the
       next run and not here. */
    if (status != GIMP_PDB_SUCCESS && error != NULL) {
        *nreturn_vals = 2;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = error->message;
    }
    values[0].data.d_status = status;
}

/* The two NULLs are the hooks for GIMP's start and exit, which need no work here. */
const GimpPlugInInfo PLUG_IN_INFO = {
    NULL,
    NULL,
    query,
    run,
};

/* Expands to the program's main, which hands PLUG_IN_INFO to libgimp; from there query or run is
   called. */
MAIN()
