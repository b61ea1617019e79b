// SPDX-License-Identifier: MIT
#include "capi_support.h"

#include <cstring>

#include "loaded_addon.h"
#include "mirvane_version.h"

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
            try {
                *error = new mirvane_error{int(r.what), r.message, r.brief};
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return int(r.what);
}

const AddOn* the_addon(result* why)
{
    const LoadedAddOn& loaded = loaded_addon(addon_from_module);
    if (loaded.ok) return &loaded.addon;
    *why = result{outcome::unreadable, loaded.error, "no add-on"};
    return nullptr;
}

result misuse(const char* function, const char* what)
{
    return fail(outcome::unsupported, function, std::string("no ") + what + " given");
}

void copy_text(const std::string& text, char* out, size_t size)
{
    if (size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace capi

extern "C" {

uint32_t mirvane_interface_version(void)
{
    return MIRVANE_INTERFACE_VERSION;
}

const char* mirvane_version(void)
{
    return MIRVANE_VERSION;
}

const char* mirvane_code_name(int code)
{
    return code_of(outcome(code));
}

int mirvane_error_code(const mirvane_error* error)
{
    return error != nullptr ? error->code : MIRVANE_OK;
}

const char* mirvane_error_message(const mirvane_error* error)
{
    return error != nullptr ? error->message.c_str() : "";
}

const char* mirvane_error_brief(const mirvane_error* error)
{
    return error != nullptr ? error->brief.c_str() : "";
}

void mirvane_error_free(mirvane_error* error)
{
    delete error;
}

const uint8_t* mirvane_bytes_data(const mirvane_bytes* bytes)
{
    return bytes != nullptr ? bytes->data.data() : nullptr;
}

uint64_t mirvane_bytes_size(const mirvane_bytes* bytes)
{
    return bytes != nullptr ? bytes->data.size() : 0;
}

void mirvane_bytes_free(mirvane_bytes* bytes)
{
    delete bytes;
}

int mirvane_load(mirvane_error** error)
{
    return capi::report(capi::with_addon("the add-on", [](const AddOn&) { return result{}; }), error);
}
}
