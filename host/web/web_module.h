// SPDX-License-Identifier: MIT
// What the web module's two halves share: the records JavaScript reads
// and fills, laid out for it as mirvane_layout tells index.js, copies of
// text for it, and where the PNG bytes it asks for go.
#ifndef HOST_WEB_MODULE_H
#define HOST_WEB_MODULE_H

#include <cstdlib>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "diagnosis.h"
#include "png_rows.h"

struct web_indexed;

// What JavaScript reads of a decoded sprite, its pixels or PNG bytes gone
// to JavaScript as they came.
struct web_decoded {
    int32 outcome; // 0 ok
    uint32 width, height;
    uint32 x_factor, y_factor;
    float x_dpi, y_dpi;
    uint32 x_per_metre, y_per_metre; // for PNG's pHYs; 0 for square pixels
    uint32 mode, bpp;                // the mode word, and its bits a pixel
    // Asked for, of a sprite of up to 8 bits a pixel: the colour numbers,
    // width x height, and the colour of each, red, green and blue,
    // `colours` of them; else null.
    uint8* indices;
    uint8* palette;
    uint32 colours;
    web_indexed* indexed; // what holds them
    char* code;           // the outcome's name
    char* message;        // the host's diagnosis when not ok
};

// What JavaScript reads of an encoded file, laid out for it like
// web_decoded.
struct web_encoded {
    int32 outcome;  // 0 ok
    int32 argument; // the caller's argument refused, a web_argument
    uint32 size;
    uint8* bytes;                     // the sprite file
    std::vector<unsigned char>* file; // what holds them
    char* code;
    char* message;
};

// The form of the sprites JavaScript asks for, its fields set as
// mirvane_layout says.
struct web_form {
    uint32 depth;         // 0 for the smallest exact
    int32 mode;           // an old screen mode; -1 for the new format
    uint32 x_dpi, y_dpi;  // 0 for the picture's own
    int32 palette;        // 0 the picture's own colours, 1 the default, 2 the caller's
    const uint8* colours; // the caller's: red, green, blue for each
    uint32 colour_count;  // how many
    int32 dither, alpha;  // 0 or 1
    int32 pixels;         // 0 keep-shape, 1 as-is
};

// `text` as JavaScript frees it, with mirvane_free; null where memory ran
// out.
char* copy_of(const std::string& text);

// Where PNG bytes go: JavaScript's pieces, to Module.mirvaneSink.png.
extern const png_sink to_pieces;

// What a call came to, in the fields of its record that JavaScript reads.
template <typename Record> void tell(const result& r, Record* out)
{
    out->outcome = int32(r.what);
    // Where even these cannot be had, JavaScript tells a lack of memory.
    out->code = copy_of(code_of(r.what));
    if (r.what != outcome::ok) out->message = copy_of(r.message);
}

// A record and the words in it freed.
template <typename Record> void free_record(Record* record)
{
    std::free(record->code);
    std::free(record->message);
    std::free(record);
}

#endif
