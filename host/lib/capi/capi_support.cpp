// SPDX-License-Identifier: MIT
#include "capi_support.h"

#include <cstring>

// Holds the helpers that carry results and text out to C callers, and stops the build if the C
// codes and the host library's outcomes drift apart. report relies on that match, since it casts
// an outcome straight to a code.
static_assert(MIRVANE_OK == int(outcome::ok) && MIRVANE_UNREADABLE == int(outcome::unreadable) &&
                  MIRVANE_NOT_SPRITE == int(outcome::not_sprite) &&
                  MIRVANE_TRUNCATED == int(outcome::truncated) &&
                  MIRVANE_UNSUPPORTED == int(outcome::unsupported) &&
                  MIRVANE_NO_MEMORY == int(outcome::no_memory) &&
                  MIRVANE_TOO_LARGE == int(outcome::too_large) &&
                  MIRVANE_WRITE_FAILED == int(outcome::write_failed),
              "the C codes are the host library's outcomes");

namespace capi {

int report(const result& r, mirvane_error** error)
{
    if (error != nullptr) {
        *error = nullptr;
        if (r.what != outcome::ok) {
            // If even the record cannot be allocated, `*error` stays null and the returned code
            // alone tells of the failure.
            try {
                *error = new mirvane_error{int(r.what), r.message, r.brief};
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return int(r.what);
}

result misuse(const char* function, const char* what)
{
    return fail(outcome::unsupported, function, std::string("no ") + what + " given");
}

void copy_text(const std::string& text, char* out, size_t size)
{
    if (size == 0) return;
    // One byte is kept for the NUL: "sprite" into 4 bytes becomes "spr".
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace capi
