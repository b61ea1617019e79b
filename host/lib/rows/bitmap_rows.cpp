// SPDX-License-Identifier: MIT
#include "bitmap_rows.h"

#include <algorithm>
#include <new>

// Cuts a bitmap stream written in pieces of any size into a header and rows. Write gathers the
// header, has it checked and passed to Begin, then gives Row each row in order. Fail records the
// first failure, which makes later writes fail at once, and Finished reports it or a stream that
// ended short.
bool BitmapRowStream::Fail(outcome what, const std::string& why)
{
    if (fFailure == outcome::ok) {
        fFailure = what;
        fError = why;
    }
    return false;
}

ssize_t BitmapRowStream::Write(const void* buffer, size_t size)
{
    if (fFailure != outcome::ok) return B_ERROR;
    const auto* p = static_cast<const unsigned char*>(buffer);
    const size_t total = size;
    fReceived += size;
    while (size > 0 && fHeaderGot < sizeof fHeaderBytes) {
        fHeaderBytes[fHeaderGot++] = *p++, --size;
        if (fHeaderGot < sizeof fHeaderBytes) continue;
        if (const result r = parse_bitmap_header(fHeaderBytes, &fHeader); r.what != outcome::ok)
            return Fail(r.what, r.detail), B_ERROR;
        if (!Begin(fHeader)) return B_ERROR;
    }
    while (size > 0 && fRows < fHeader.height) {
        // The direct path needs an empty buffer, or bytes would be taken out of order. With rows
        // of 12 and 5 bytes waiting, a write of 20 completes one row with 7, passes 12 directly
        // and keeps 1.
        if (fPartial.empty() && size >= fHeader.row_bytes) {
            if (!Row(fRows, p)) return B_ERROR;
            ++fRows;
            p += fHeader.row_bytes, size -= fHeader.row_bytes;
            continue;
        }
        const size_t take = std::min<size_t>(size, fHeader.row_bytes - fPartial.size());
        try {
            fPartial.insert(fPartial.end(), p, p + take);
        } catch (const std::bad_alloc&) {
            Fail(outcome::no_memory, {});
            return B_NO_MEMORY;
        }
        p += take, size -= take;
        if (fPartial.size() == fHeader.row_bytes) {
            if (!Row(fRows, fPartial.data())) return B_ERROR;
            ++fRows;
            fPartial.clear();
        }
    }
    return ssize_t(total);
}

result BitmapRowStream::Finished()
{
    if (fHeaderGot < sizeof fHeaderBytes) Fail(outcome::unsupported, "bitmap stream shorter than its header");
    if (fRows < fHeader.height) Fail(outcome::unsupported, "bitmap stream is truncated");
    return unnamed(fFailure, fError);
}
