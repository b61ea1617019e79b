// SPDX-License-Identifier: MIT
// Where no code is loaded at run time (WebAssembly), the add-on is built
// into the program: this makes it loadable by its file name, with the
// names it exports, as the kernel would find them in Mirvane.so.
#include <TranslatorAddOn.h>
#include <image.h>

namespace {

const builtin_image_symbol exports[] = {
    {"translatorName", const_cast<char*>(translatorName)},
    {"translatorInfo", const_cast<char*>(translatorInfo)},
    {"translatorVersion", &translatorVersion},
    {"inputFormats", inputFormats},
    {"outputFormats", outputFormats},
    {"Identify", reinterpret_cast<void*>(&Identify)},
    {"Translate", reinterpret_cast<void*>(&Translate)},
    {"GetConfigMessage", reinterpret_cast<void*>(&GetConfigMessage)},
    {nullptr, nullptr},
};

const bool registered = (register_builtin_image("Mirvane.so", exports), true);

} // namespace
