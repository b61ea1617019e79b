// SPDX-License-Identifier: MIT
// A message: a 32-bit command code and named fields, each holding one or
// more values of one type.
#ifndef KIT_MESSAGE_H
#define KIT_MESSAGE_H

#include <memory>
#include <string>
#include <vector>

#include "SupportDefs.h"
#include "TypeConstants.h"

class BMessage {
  public:
    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    uint32 what;

    // Values of a field share its type: adding another type under the same
    // name is B_BAD_TYPE.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t size);
    status_t FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* size) const;

    status_t AddInt32(const char* name, int32 value);
    status_t FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t ReplaceInt32(const char* name, int32 value);
    status_t AddBool(const char* name, bool value);
    status_t FindBool(const char* name, bool* value) const;
    status_t AddFloat(const char* name, float value);
    status_t FindFloat(const char* name, float* value) const;
    status_t AddString(const char* name, const char* value);
    status_t FindString(const char* name, const char** value) const;
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t AddPointer(const char* name, const void* pointer);
    status_t FindPointer(const char* name, void** pointer) const;

    bool HasData(const char* name, type_code type, int32 index = 0) const;

    // Removes the field with all its values, of whatever type.
    status_t RemoveName(const char* name);
    status_t MakeEmpty();

    int32 CountNames(type_code type) const;
    status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
    bool IsEmpty() const { return fFields.empty(); }

  private:
    struct field {
        std::string name;
        type_code type;
        std::vector<std::vector<char>> values;
    };

    const field* Find(const char* name) const;
    field* Find(const char* name);

    std::vector<field> fFields;
};

#endif
