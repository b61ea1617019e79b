// SPDX-License-Identifier: MIT
// The colour numbers of a sprite of up to 8 bits a pixel, and the colour
// each number shows, for hosts that hand out an indexed image. The add-on
// decodes every pixel, as everywhere: it is handed a copy of the sprite
// whose palette gives each number a colour that names it (red the
// number), without its mask, and a sprite of one row of every number in
// the sprite's own mode and palette, which tells the colours. No pixel is
// read here.
#ifndef HOST_SPRITE_INDICES_H
#define HOST_SPRITE_INDICES_H

#include <functional>
#include <string>
#include <vector>

#include <DataIO.h>

#include "SpriteFile.h"
#include "SpritePalettes.h"
#include "addon.h"
#include "diagnosis.h"
#include "view_stream.h"

// The bits a pixel of the sprite of `header` takes, its alpha flag aside;
// -1 for none.
int32 depth_of_sprite(const spr_hdr& header);

// Ok for a sprite whose pixels are colour numbers, of up to 8 bits; else
// the refusal, naming `name`.
result has_colour_numbers(const spr_hdr& header, const std::string& name);

// The first sprite of a one-sprite stream, seen with its palette replaced
// by one coding each number in its red, its mask and alpha flag left out:
// the header and palette made here, the image read from the stream where
// it lies. For a sprite of up to 8 bits that the add-on accepted.
class IndexCodedIO : public HeadedIO {
  public:
    IndexCodedIO(BPositionIO& base, const spr_hdr& header);
    // False when the copy would not fit the format's 32-bit sizes.
    bool Fits() const { return fFits; }

  private:
    ssize_t ReadBody(uint64 offset, void* buffer, size_t size) override;

    BPositionIO& fBase;
    uint64 fImageAt = 0;              // where the image lies in the base
    std::vector<unsigned char> fHead; // file header, sprite header, palette
    bool fFits = false;
};

// A one-sprite file of one row holding each of the sprite's 2^depth
// numbers in turn, with its mode and the palette bytes it has
// (`palette`): what the add-on shows each number as.
std::vector<unsigned char> index_row_sprite(const spr_hdr& header, const std::vector<unsigned char>& palette);

// Where the colour numbers go: the size first, then each row from the
// top, a byte a pixel. Either answering false stops the decoding.
struct index_rows {
    std::function<bool(uint32 width, uint32 height)> start;
    std::function<bool(uint32 y, const uint8* numbers)> row;
};

// The numbers of the first sprite of `sprite`, a one-sprite stream whose
// header is `header`, handed to `rows` whatever its mask; refused for a
// sprite of more than 8 bits a pixel. The host's copy of the sprite is
// made within `budget`; failures name `name`.
result translate_indices(const AddOn& translator, BPositionIO& sprite, const spr_hdr& header,
                         const std::string& name, uint64 budget, const index_rows& rows);

// The colour the add-on shows each of the 2^depth numbers of that sprite
// as, in `colours`; refused as translate_indices refuses.
result colours_of_numbers(const AddOn& translator, BPositionIO& sprite, const spr_hdr& header,
                          const std::string& name, std::vector<rgb_triple>* colours);

struct indexed_pixels {
    std::vector<uint8> indices;      // width x height colour numbers, row by row
    std::vector<rgb_triple> palette; // the colour of each number, 2^bpp of them
};

// The numbers and colours of the sprite of `one`, a file of that sprite
// alone (as one_sprite_file makes one) whose RGBA decoding has succeeded,
// held whole; nothing for a sprite of more than 8 bits a pixel.
result indexed_pixels_of(const AddOn& translator, const std::vector<unsigned char>& one,
                         const std::string& name, uint64 budget, indexed_pixels* out);

#endif
