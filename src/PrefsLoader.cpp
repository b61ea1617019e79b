// SPDX-License-Identifier: MIT
#include "PrefsLoader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <FindDirectory.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <Path.h>
#include <TranslatorAddOn.h>

#include "SettingsFile.h"

namespace {

const char fallback_settings_dir[] = "/tmp";
const char config_space_field[] = "bits/space";
// A line longer than this arrives in pieces, each read as a line.
constexpr int line_buffer_size = 1024;

// A decimal number as "%d" reads it, refused when it does not fit 32 bits.
bool parse_int32(const char* text, int32* value)
{
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32>(v);
    return true;
}

void read_line(PrefsLoader& settings, const char* line)
{
    const char* p = line;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0' || *p == '#') return;

    char name[32];
    if (std::sscanf(p, "%31[a-zA-Z_0-9] =", name) < 1) {
        std::fprintf(stderr, "unknown RiscOSMirvane settings line: %s", line);
        return;
    }
    if (std::strcmp(name, settings_space_name) != 0) {
        std::fprintf(stderr, "unknown RiscOSMirvane setting: %s", line);
        return;
    }
    const char* equals = std::strchr(line, '=');
    const char* text = equals != nullptr ? equals + 1 : p + std::strlen(settings_space_name);
    int32 value;
    if (equals == nullptr || !parse_int32(text, &value)) {
        std::fprintf(stderr, "illegal color space in RiscOSMirvane settings: %s", text);
        return;
    }
    settings.color_space = value;
}

void load(PrefsLoader& settings)
{
    FILE* file = std::fopen(settings_file_path().c_str(), "r");
    if (file == nullptr) return;
    char line[line_buffer_size];
    for (;;) {
        line[0] = '\0';
        if (std::fgets(line, sizeof line, file) == nullptr || line[0] == '\0') break;
        read_line(settings, line);
    }
    std::fclose(file);
}

// Writes a new file beside the old one and renames it over it, so that a
// failure at any point leaves the old file as it was; the new file is
// created exclusively, so nothing planted at its name is followed.
void save(const PrefsLoader& settings)
{
    const std::string path = settings_file_path();
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return;
    FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temp.c_str());
        return;
    }
    const std::string text = settings_text(settings.color_space.load());
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = ok && std::fflush(file) == 0 && ::fsync(fd) == 0;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

} // namespace

std::string settings_file_path()
{
    BPath path;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK) path.SetTo(fallback_settings_dir);
    path.Append(settings_file_name);
    return path.Path();
}

PrefsLoader::PrefsLoader() : color_space(B_CMAP8), changed(false)
{
    load(*this);
}

PrefsLoader::~PrefsLoader()
{
    if (changed) save(*this);
}

PrefsLoader prefs;

status_t GetConfigMessage(BMessage* extension)
{
    if (extension == nullptr) return B_BAD_VALUE;
    extension->RemoveName(config_space_field);
    return extension->AddInt32(config_space_field, prefs.color_space.load());
}
