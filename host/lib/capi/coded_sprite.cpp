// SPDX-License-Identifier: MIT
#include "coded_sprite.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "FileWords.h"
#include "ModeWord.h"
#include "SpriteLayout.h"
#include "SpritePalettes.h"
#include "sprite_file.h"
#include "stream_seek.h"

namespace {

// Builds two stand-alone sprite files whose decoding reveals a paletted sprite's indices and
// colours. `IndexCodedIO` is a read-only stream: its headers and coded palette sit in `fHead`, and
// reads beyond them are passed on to the image in the base stream. `index_row_sprite` builds its
// small file wholly in memory. Both lay the file out through `put_header` (headers, palette, then
// image) and take depths of 1 to 8 bits only.
constexpr uint64 word_bytes = 4;

// The file header and sprite header of a one-sprite file of `size` bytes
// of sprite: `h`'s fields, its image after `palette` bytes, no mask.
void put_header(const spr_hdr& h, uint32 palette, uint32 size, unsigned char* out)
{
    one_sprite_file_header(size, out);
    // Offsets within a sprite count from the sprite's own start, so `next_offset` is the sprite's
    // size without the file header.
    put_le32(out + offsetof(spr_hdr, next_offset), size);
    std::memcpy(out + offsetof(spr_hdr, sprite_name), h.sprite_name, sizeof h.sprite_name);
    put_le32(out + offsetof(spr_hdr, width_words), h.width_words);
    put_le32(out + offsetof(spr_hdr, height_lines), h.height_lines);
    put_le32(out + offsetof(spr_hdr, first_bit), h.first_bit);
    put_le32(out + offsetof(spr_hdr, last_bit), h.last_bit);
    put_le32(out + offsetof(spr_hdr, image_offset), SPRITE_PALETTE_OFFSET + palette);
    // A mask offset equal to the image offset is how the format says that there is no mask.
    put_le32(out + offsetof(spr_hdr, mask_offset), SPRITE_PALETTE_OFFSET + palette);
    put_le32(out + offsetof(spr_hdr, mode), h.mode & ~MODE_ALPHA_FLAG);
}

} // namespace

int32 depth_of_sprite(const spr_hdr& header)
{
    return depth_of_mode(header.mode & ~MODE_ALPHA_FLAG);
}

// Either early return leaves `fFits` false and `fLength` 0, so the stream reads as empty; check
// `Fits()` before decoding from it. A depth outside 1 to 8 ends here as well as a size too large.
IndexCodedIO::IndexCodedIO(BPositionIO& base, const spr_hdr& h) : fBase(base)
{
    const int32 depth = depth_of_sprite(h);
    if (depth < 1 || depth > 8) return;
    const uint32 entries = 1u << depth;
    const uint32 palette = entries * PALETTE_ENTRY_BYTES;
    // The header stores the number of rows less one. Widening before the addition keeps the
    // largest stored height from wrapping to 0.
    const uint64 plane = row_words_of(h) * (uint64(h.height_lines) + 1) * word_bytes;
    const uint64 size = SPRITE_PALETTE_OFFSET + palette + plane;
    if (size > UINT32_MAX) return;
    fHead.assign(SPRITE_HEADER_SIZE + palette, 0);
    put_header(h, palette, uint32(size), fHead.data());
    for (uint32 k = 0; k < entries; ++k) {
        // Both words of an entry: red in bits 8-15.
        unsigned char* entry = fHead.data() + SPRITE_HEADER_SIZE + k * PALETTE_ENTRY_BYTES;
        // The index goes in unscaled: index 5 becomes red 5, green 0, blue 0, at any depth, so a
        // decoded pixel's red is its index with no conversion.
        put_le32(entry, palette_word_of({uint8(k), 0, 0}));
        put_le32(entry + word_bytes, palette_word_of({uint8(k), 0, 0}));
    }
    // The base sprite's own offset, not the one written into the copy: the two differ when the
    // stored palette is absent or of another size.
    fImageAt = SPRITE_START + uint64(h.image_offset);
    fLength = SPRITE_START + size;
    fFits = true;
}

ssize_t IndexCodedIO::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0) return B_BAD_VALUE;
    if (uint64(position) >= fLength) return 0;
    // Cut to what is left of the copy, and to what the signed return value can express.
    size = size_t(std::min<uint64>({uint64(size), fLength - uint64(position), uint64(SSIZE_MAX)}));
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    if (uint64(position) < fHead.size()) {
        done = std::min(size, size_t(fHead.size() - uint64(position)));
        std::memcpy(out, fHead.data() + position, done);
    }
    if (done < size) {
        // Maps a place in the copy to the base. With a 100-byte head, a read of 30 at 90 takes 10
        // bytes from the head, then 20 from `fImageAt` + (90 + 10 - 100), the image's first byte.
        const uint64 at = fImageAt + (uint64(position) + done - fHead.size());
        const ssize_t n = fBase.ReadAt(off_t64(at), out + done, size - done);
        // Bytes already copied from the head are reported rather than the error, which is returned
        // only when nothing was delivered.
        if (n < 0) return done > 0 ? ssize_t(done) : n;
        done += size_t(n);
    }
    return ssize_t(done);
}

off_t64 IndexCodedIO::Seek(off_t64 position, uint32 seek_mode)
{
    const off_t64 target = seek_position(position, seek_mode, fPosition, off_t64(fLength));
    // A refused seek leaves the position where it was.
    if (target < 0) return B_BAD_VALUE;
    fPosition = target;
    return fPosition;
}

status_t IndexCodedIO::GetSize(off_t64* size) const
{
    *size = off_t64(fLength);
    return B_OK;
}

std::vector<unsigned char> index_row_sprite(const spr_hdr& h, const std::vector<unsigned char>& palette)
{
    const int32 depth = depth_of_sprite(h);
    if (depth < 1 || depth > 8) return {};
    const uint32 bpp = uint32(depth);
    const uint32 entries = 1u << bpp;
    const uint32 bits = entries * bpp;
    const uint32 words = uint32(words_for_pixels(entries, bpp));
    spr_hdr row = h;
    // Width and height are stored less one. At 4 bits, 16 indices take 64 bits: 2 words, so
    // `width_words` is 1 and `last_bit` 31. At 1 bit, 2 indices take 2 bits: `width_words` is 0
    // and `last_bit` 1.
    row.width_words = words - 1;
    row.height_lines = 0;
    row.first_bit = 0;
    row.last_bit = (bits - 1) % 32;
    // An empty palette gives 0 here, which puts the image straight after the header, as in a
    // sprite that stores no palette.
    const auto p = uint32(palette.size());
    const uint32 size = SPRITE_PALETTE_OFFSET + p + words * uint32(word_bytes);
    std::vector<unsigned char> file(SPRITE_START + size, 0);
    put_header(row, p, size, file.data());
    std::copy(palette.begin(), palette.end(), file.begin() + SPRITE_HEADER_SIZE);
    unsigned char* image = file.data() + SPRITE_HEADER_SIZE + p;
    // The first pixel in a word's lowest bits.
    for (uint32 k = 0; k < entries; ++k) {
        const uint32 bit = k * bpp;
        // ORed into zeroed bytes, since indices of under 8 bits share one. At 4 bits, index 4
        // starts at bit 16 and index 5 at bit 20, so byte 2 becomes 0x54.
        image[bit / 8] = uint8(image[bit / 8] | (k << (bit % 8)));
    }
    return file;
}
