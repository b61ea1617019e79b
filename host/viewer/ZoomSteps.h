// SPDX-License-Identifier: MIT
// The large view's zoom steps: one at a time up to 8:1, as Paint steps,
// then by half again each step, so that a step is always seen.
#ifndef HOST_VIEWER_ZOOM_STEPS_H
#define HOST_VIEWER_ZOOM_STEPS_H

#include <QString>

// The next zoom in from `zoom`, at most `most`.
int zoom_in(int zoom, int most);
// The next zoom out from `zoom`, at least 1.
int zoom_out(int zoom);
// The zoom as Paint tells it: "3:1".
QString zoom_ratio(int zoom);

#endif
