/* SPDX-License-Identifier: MIT */
/* What the plug-in's parts share: its procedures' names, how failures
 * become GIMP's errors, and the name of the parasite that remembers an
 * image's and a layer's form. */
#ifndef GIMP_SPRITE_PLUGIN_H
#define GIMP_SPRITE_PLUGIN_H

#include <glib.h>

#include "mirvane.h"

#define PLUG_IN_BINARY "file-riscos-sprite"
#define LOAD_PROC PLUG_IN_BINARY "-load"
#define LOAD_THUMB_PROC PLUG_IN_BINARY "-load-thumb"
#define SAVE_PROC PLUG_IN_BINARY "-save"

/* What the format is called where GIMP names it to users. */
#define FORMAT_NAME MIRVANE_SPRITE_TYPE_NAME

/* The form an image's sprites were read in or last exported in. */
#define OPTIONS_PARASITE "riscos-sprite-options"
/* The form a layer's sprite was read in, which it keeps. */
#define LAYER_FORM_PARASITE "riscos-sprite-form"

#define SPRITE_ERROR sprite_error_quark()
GQuark sprite_error_quark(void);

/* Leaves `why` in `error` as its words (the same the command line prints)
 * and frees it; a record that could not be had says the code's name. */
void set_sprite_error(GError** error, int code, mirvane_error* why);

#endif
