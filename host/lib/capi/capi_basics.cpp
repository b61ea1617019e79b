// SPDX-License-Identifier: MIT
// What every caller of the C interface meets first: the versions, the
// codes' names, the records of errors and bytes, and loading the add-on.
#include "capi_support.h"
#include "mirvane.h"
#include "mirvane_version.h"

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
