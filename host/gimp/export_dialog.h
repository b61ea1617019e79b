/* SPDX-License-Identifier: MIT */
/* The export dialog: the form of an image's sprites chosen as
 * `riscos-sprite create`'s options are. */
#ifndef GIMP_EXPORT_DIALOG_H
#define GIMP_EXPORT_DIALOG_H

#include <glib.h>

#include "export_options.h"

/* Shows `options` for `image` and leaves the choice in them; FALSE when
 * the export is cancelled. */
gboolean export_dialog_run(gint32 image, export_options* options);

#endif
