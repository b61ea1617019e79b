/* SPDX-License-Identifier: MIT */
/* The records of the C interface (mirvane.h), apart from its functions:
 * what a host of the interface that exports functions of its own (the
 * web's module) shares with it. */
#ifndef MIRVANE_RECORDS_H
#define MIRVANE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Changes whenever a record's layout or a function's meaning does. */
#define MIRVANE_INTERFACE_VERSION 1

/* What a call came to: the host library's outcomes, in its order. */
typedef enum mirvane_code {
    MIRVANE_OK = 0,
    MIRVANE_UNREADABLE = 1,  /* the input could not be opened or read */
    MIRVANE_NOT_SPRITE = 2,  /* refused: the rule it breaks is in the words */
    MIRVANE_TRUNCATED = 3,   /* the data ends before the sprite does */
    MIRVANE_UNSUPPORTED = 4, /* what was asked cannot be: a form, a name, a buffer */
    MIRVANE_NO_MEMORY = 5,
    MIRVANE_TOO_LARGE = 6,    /* beyond the memory allowed, or the format's fields */
    MIRVANE_WRITE_FAILED = 7, /* an output could not be written */
} mirvane_code;

typedef struct mirvane_error mirvane_error;
typedef struct mirvane_file mirvane_file;
typedef struct mirvane_area mirvane_area;
typedef struct mirvane_bytes mirvane_bytes;

/* Sizes of the records' texts, their NUL included. */
#define MIRVANE_NAME_BYTES 13      /* the name field's 12 bytes */
#define MIRVANE_PRINTABLE_BYTES 64 /* the name in UTF-8 */
#define MIRVANE_FILE_NAME_BYTES 16 /* the name as a file name takes it */

typedef enum mirvane_mask {
    MIRVANE_MASK_NONE = 0,
    MIRVANE_MASK_SAME_DEPTH = 1, /* an old-format mask, at the image's depth */
    MIRVANE_MASK_ONE_BIT = 2,    /* a new-format mask, a bit a pixel */
    MIRVANE_MASK_ALPHA = 3,      /* RISC OS 5: a byte of alpha a pixel */
} mirvane_mask;

/* One sprite as its header gives it. */
typedef struct mirvane_sprite {
    uint32_t index;
    uint32_t size;                           /* its bytes, by its next_offset */
    uint64_t offset;                         /* where it starts in the file */
    char name[MIRVANE_NAME_BYTES];           /* the name's bytes, RISC OS Latin-1 */
    char printable[MIRVANE_PRINTABLE_BYTES]; /* the name for messages and windows */
    char file_name[MIRVANE_FILE_NAME_BYTES]; /* the name made safe for a file's */
    /* The rest is known only of a sprite the add-on reads (code OK). */
    uint32_t width, height;
    uint32_t depth;           /* bits a pixel: 1, 2, 4, 8, 16 or 32 */
    uint32_t mask;            /* mirvane_mask */
    uint32_t mode;            /* the mode word as it stands */
    int32_t screen_mode;      /* an old screen mode, else -1 (the new format) */
    uint32_t colours;         /* palette entries a pixel chooses from: 2^depth up to 8 bits, else 0 */
    uint32_t palette_entries; /* entries stored in the file; 0 for the mode's own colours */
    double x_dpi, y_dpi;      /* dots per inch its screen showed it at */
    /* Each pixel as x_factor x y_factor screen pixels (whole numbers, at
     * most 8), and the pixels a metre PNG's pHYs records: 0 for square. */
    uint32_t x_factor, y_factor;
    uint32_t x_per_metre, y_per_metre;
} mirvane_sprite;

/* Where rows go as they are made. start is told the size first; place,
 * when given, says where row `y` is to be made (its width * 4 bytes);
 * row, when given, is handed each row from the top once made. A zero from
 * start or row, or NULL from place, stops the decoding (MIRVANE_NO_MEMORY). */
typedef struct mirvane_rows {
    void* context;
    int (*start)(void* context, uint32_t width, uint32_t height);
    uint8_t* (*place)(void* context, uint32_t y);
    int (*row)(void* context, uint32_t y, const uint8_t* rgba);
} mirvane_rows;

/* Where a PNG image goes in pieces as it is made; a zero from it stops
 * the encoding. */
typedef int (*mirvane_sink)(void* context, const void* data, size_t size);

/* Where the colours of a sprite made come from. */
typedef enum mirvane_palette_choice {
    MIRVANE_PALETTE_OWN = 0,     /* the picture's colours, written in the sprite */
    MIRVANE_PALETTE_DEFAULT = 1, /* RISC OS's of the depth, not written */
    MIRVANE_PALETTE_GIVEN = 2,   /* the form's colours, written in the sprite */
} mirvane_palette_choice;

/* What becomes of a picture whose pixels are not of the sprite's shape. */
typedef enum mirvane_pixel_fit {
    MIRVANE_PIXELS_KEEP_SHAPE = 0, /* rows dropped or repeated to keep the picture's shape */
    MIRVANE_PIXELS_AS_IS = 1,      /* each pixel one of the sprite's; mode and dpi say their shape */
} mirvane_pixel_fit;

/* The options of `riscos-sprite create`. */
typedef struct mirvane_form {
    uint32_t depth;               /* 1, 2, 4, 8, 16, 32; 0 for the smallest exact */
    int32_t mode;                 /* an old screen mode 0-28; -1 for the new format */
    uint32_t x_dpi, y_dpi;        /* the new format's; 0 for the picture's */
    int32_t palette;              /* mirvane_palette_choice */
    uint32_t palette_entries;     /* with MIRVANE_PALETTE_GIVEN: 1 to 256 */
    uint8_t palette_rgb[256 * 3]; /* R, G, B of each */
    int32_t dither;               /* nonzero: Floyd-Steinberg to a default or given palette */
    int32_t alpha;                /* nonzero: an 8-bit alpha mask, not a one-bit one */
    int32_t pixels;               /* mirvane_pixel_fit */
} mirvane_form;

/* A picture to make a sprite of. */
typedef struct mirvane_picture {
    const char* name; /* in UTF-8: lower case, at most 12 printable characters */
    uint32_t width, height;
    const uint8_t* rgba; /* rows of R, G, B, A, not premultiplied */
    uint64_t stride;     /* bytes from a row to the next; 0 for width * 4 */
    /* Pixels across and down in one unit, 0 for square; dots per inch when
     * per_inch, else only their proportion (PNG's pHYs). */
    double x_density, y_density;
    int32_t per_inch;
    /* An indexed picture's own colours in its order, kept where they hold
     * every colour shown; 0 entries for none. */
    uint32_t palette_entries;
    const uint8_t* palette_rgb;
} mirvane_picture;

#ifdef __cplusplus
}
#endif

#endif
