// SPDX-License-Identifier: MIT
#include "sprite_gathering.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <DataIO.h>

#include "sprite_file.h"

namespace {

constexpr size_t read_chunk = 65536;

} // namespace

result SpriteGathering::JudgeStream(BPositionIO& stream)
{
    result r = sprite_extent_of(fTranslator, stream, fName, &fExtent, &fInfo);
    // The add-on's one bitmap and the caller's image made from it.
    if (r.what == outcome::ok) r = within_budget(fExtent, decoding_bytes(fExtent, 2), fBudget, fName);
    fJudged = r.what == outcome::ok;
    return r;
}

result SpriteGathering::Judge(bool final)
{
    const std::vector<unsigned char>& data = fData.Data();
    BMemoryIO stream(data.data(), data.size());
    result r = JudgeStream(stream);
    if (r.what == outcome::ok) return fData.Reserve() ? r : fail(outcome::no_memory, fName);
    // Before all that Identify reads is in, more bytes may still make a
    // sprite of it; a sprite too large stays too large.
    if (!final && r.what != outcome::too_large && !fData.Judgeable()) return {};
    return r;
}

result SpriteGathering::Add(const void* bytes, size_t size)
{
    if (!fData.Add(bytes, size)) return fail(outcome::no_memory, fName);
    if (fJudged || fData.Data().size() < SPRITE_HEADER_SIZE) return {};
    return Judge(false);
}

result SpriteGathering::JudgeHead(const void* head, size_t size)
{
    BMemoryIO stream(head, size);
    const result r = JudgeStream(stream);
    // The extent judged is that of the sprite the add-on is handed, which
    // for a re-laid mask is not the file's own.
    spr_hdr header;
    if (r.what == outcome::ok && read_sprite_header(static_cast<const unsigned char*>(head), size, &header))
        fLiesIn = SPRITE_START + uint64(header.next_offset);
    return r;
}

result SpriteGathering::Translate(const rgba_rows& rows)
{
    if (!fJudged)
        if (result r = Judge(true); r.what != outcome::ok) return r;
    // The add-on reads all it reads of the sprite before it writes its
    // bitmap: the bytes are let go as its first rows come, before the
    // caller's image is made, so that they are never held beside the
    // add-on's words, its bitmap and that image at once. A read after
    // that fails rather than reading freed memory.
    std::mutex lock;
    bool released = false;
    const std::vector<unsigned char>& data = fData.Data();
    const uint64 size = data.size();
    const device_reader from_bytes = [&](uint64 at, void* into, size_t most) -> long {
        const std::lock_guard<std::mutex> held(lock);
        if (released) {
            errno = EIO;
            return -long(EIO);
        }
        if (at >= data.size()) return 0;
        const size_t n = std::min<size_t>(most, std::min<size_t>(data.size() - size_t(at), size_t(LONG_MAX)));
        std::memcpy(into, data.data() + at, n);
        return long(n);
    };
    DeviceStream stream(from_bytes, 0, size);
    rgba_rows own = rows;
    own.start = [&](uint32 width, uint32 height) {
        {
            const std::lock_guard<std::mutex> held(lock);
            released = true;
            fData.Release();
        }
        return !rows.start || rows.start(width, height);
    };
    return translate_rows(fTranslator, stream, fName, fBudget, own, &fInfo);
}

result SpriteGathering::Translate(const rgba_rows& rows, const device_reader& read, uint64 start, uint64 held)
{
    if (!fJudged) return fail(outcome::not_sprite, fName);
    DeviceStream device(read, start, std::min(fLiesIn, held));
    return translate_rows(fTranslator, device, fName, fBudget, rows, &fInfo);
}

result read_failure(const std::string& name, int error)
{
    return fail(outcome::unreadable, name, std::string("read error: ") + std::strerror(error));
}

result gather_sprite(SpriteGathering* gathering, const std::function<long(void*, size_t)>& read)
{
    unsigned char chunk[read_chunk];
    while (!gathering->Complete()) {
        const long n = read(chunk, gathering->Wanted(sizeof chunk));
        if (n < 0) return read_failure(gathering->Name(), int(-n));
        if (n == 0) break;
        if (result r = gathering->Add(chunk, size_t(n)); r.what != outcome::ok) return r;
    }
    return {};
}
