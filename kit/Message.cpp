// SPDX-License-Identifier: MIT
#include "Message.h"

#include <cstring>

// Stores named fields in a vector, each value as its own byte array, and looks them up by linear
// search on the name. The typed Add methods go through AddData and the typed Find methods through
// FindData, so the checks on name, type and index live there. Values are copied in, and copying a
// message copies all its fields, so the copy shares no storage with the source.
BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 command) : what(command) {}

BMessage::BMessage(const BMessage& other) = default;

BMessage& BMessage::operator=(const BMessage& other) = default;

BMessage::~BMessage() = default;

const BMessage::field* BMessage::Find(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (const field& f : fFields)
        if (f.name == name) return &f;
    return nullptr;
}

// The cast is sound because this overload is only reached on a message that is not const.
BMessage::field* BMessage::Find(const char* name)
{
    return const_cast<field*>(static_cast<const BMessage*>(this)->Find(name));
}

// Appends a value, creating the field on first use: adding 7 and then 9 under "x" gives one field
// with 7 at index 0 and 9 at index 1. A field gets its first value in the same call that creates
// it. Empty data is allowed, with a null pointer too when the size is 0.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t size)
{
    if (name == nullptr || *name == '\0' || size < 0 || (data == nullptr && size > 0)) return B_BAD_VALUE;
    field* f = Find(name);
    if (f == nullptr) {
        fFields.push_back(field{name, type, {}});
        f = &fFields.back();
    } else if (f->type != type) {
        return B_BAD_TYPE;
    }
    const char* bytes = static_cast<const char*>(data);
    f->values.emplace_back(bytes, bytes + size);
    return B_OK;
}

// Hands out a pointer into the message's own storage, not a copy: it must not be freed, and it
// dies with the value when that is removed or the message destroyed. On failure neither output is
// written.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* size) const
{
    if (data == nullptr) return B_BAD_VALUE;
    const field* f = Find(name);
    if (f == nullptr) return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && f->type != type) return B_BAD_TYPE;
    if (index < 0 || static_cast<size_t>(index) >= f->values.size()) return B_BAD_INDEX;
    const std::vector<char>& value = f->values[static_cast<size_t>(index)];
    *data = value.data();
    if (size != nullptr) *size = static_cast<ssize_t>(value.size());
    return B_OK;
}

namespace {

template <typename T>
status_t find_fixed(const BMessage& message, const char* name, type_code type, int32 index, T* out)
{
    if (out == nullptr) return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    const status_t status = message.FindData(name, type, index, &data, &size);
    if (status != B_OK) return status;
    // AddData takes any size under any type, so a value of 8 bytes stored as B_INT32_TYPE is
    // refused here rather than copied in part.
    if (size != static_cast<ssize_t>(sizeof(T))) return B_BAD_VALUE;
    std::memcpy(out, data, sizeof(T));
    return B_OK;
}

} // namespace

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddData(name, B_INT32_TYPE, &value, sizeof value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return find_fixed(*this, name, B_INT32_TYPE, index, value);
}

// Changes the value at index 0 only and leaves later ones alone; a missing field is an error, not
// created.
status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    field* f = Find(name);
    if (f == nullptr) return B_NAME_NOT_FOUND;
    if (f->type != B_INT32_TYPE) return B_BAD_TYPE;
    const char* bytes = reinterpret_cast<const char*>(&value);
    f->values.at(0).assign(bytes, bytes + sizeof value);
    return B_OK;
}

status_t BMessage::AddBool(const char* name, bool value)
{
    return AddData(name, B_BOOL_TYPE, &value, sizeof value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return find_fixed(*this, name, B_BOOL_TYPE, 0, value);
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return AddData(name, B_FLOAT_TYPE, &value, sizeof value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return find_fixed(*this, name, B_FLOAT_TYPE, 0, value);
}

status_t BMessage::AddString(const char* name, const char* value)
{
    if (value == nullptr) return B_BAD_VALUE;
    // The terminating zero is stored too, so "abc" takes 4 bytes and FindString can return the
    // stored bytes as a C string.
    return AddData(name, B_STRING_TYPE, value, static_cast<ssize_t>(std::strlen(value) + 1));
}

status_t BMessage::FindString(const char* name, const char** value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
    if (value == nullptr) return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    const status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
    if (status != B_OK) return status;
    *value = static_cast<const char*>(data);
    return B_OK;
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    // Stores the address itself, not what it points to, so copies of the message refer to the same
    // object.
    return AddData(name, 0x504E5452 /* 'PNTR' */, &pointer, sizeof pointer);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    return find_fixed(*this, name, 0x504E5452, 0, pointer);
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const void* data;
    // A null name counts as not found, since Find returns null for it.
    return FindData(name, type, index, &data, nullptr) == B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr) return B_BAD_VALUE;
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (it->name == name) {
            fFields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

// Drops the fields but leaves `what` as it was.
status_t BMessage::MakeEmpty()
{
    fFields.clear();
    return B_OK;
}

// Counts fields, not values: one field holding three int32 values adds 1.
int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const field& f : fFields)
        if (type == B_ANY_TYPE || f.type == type) ++count;
    return count;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
    const field* f = Find(name);
    if (f == nullptr) return B_NAME_NOT_FOUND;
    if (type != nullptr) *type = f->type;
    if (count != nullptr) *count = static_cast<int32>(f->values.size());
    return B_OK;
}
