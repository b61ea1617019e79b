// SPDX-License-Identifier: MIT
#include "settings_command.h"

#include <cstdio>
#include <cstdlib>

#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <View.h>

#include "command_line.h"
#include "spaces.h"

namespace {

// Where the user's settings directory is, for messages.
std::string settings_dir_name()
{
    BPath dir;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &dir) == B_OK) return dir.Path();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.config" : "the settings directory";
}

// True when the add-on, loaded afresh, holds `space` as its setting.
bool setting_held(const options& opt, int32 space)
{
    AddOn translator;
    if (!load(opt, &translator)) return false;
    BMessage message;
    int32 held;
    return translator.get_config_message != nullptr && translator.get_config_message(&message) == B_OK &&
           message.FindInt32("bits/space", &held) == B_OK && held == space;
}

// Stores a colour space the way the platform's preferences do: the add-on's
// own settings view takes it, and unloading the add-on saves it.
int store_setting(const options& opt)
{
    int32 space;
    if (opt.args.size() != 2 || !parse_space(opt.args[1].c_str(), &space))
        return usage_error("settings set needs " + space_choices());
    if (opt.have_space)
        return usage_error("settings set takes the colour space as its argument, not --space");
    // Without a settings directory the add-on would keep the setting in a
    // fallback place that is not the user's.
    BPath dir;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &dir) != B_OK) {
        std::fprintf(stderr,
                     "riscos-sprite: the setting was not saved: %s is missing and could not be made\n",
                     settings_dir_name().c_str());
        return exit_failed;
    }
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    BMessage message;
    message.AddInt32("space", space);
    BView* view = nullptr;
    BRect extent;
    if (translator.make_config == nullptr || translator.make_config(&message, &view, &extent) != B_OK ||
        view == nullptr) {
        std::fprintf(stderr, "riscos-sprite: the add-on has no settings view\n");
        return exit_failed;
    }
    delete view;
    translator.Unload();
    // The add-on saves at unload and says nothing when it cannot: load it
    // again and ask it what it holds now.
    if (!setting_held(opt, space)) {
        std::fprintf(
            stderr,
            "riscos-sprite: the setting was not saved: the settings file in %s could not be written\n",
            dir.Path());
        return exit_failed;
    }
    std::printf("%d (%s)\n", int(space), label_of(space));
    return exit_ok;
}

} // namespace

int run_settings(const options& opt)
{
    if (!opt.args.empty() && opt.args[0] == "set") return store_setting(opt);
    if (!opt.args.empty()) return usage_error("settings takes no arguments, or set SPACE");
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    BMessage message;
    int32 space;
    if (translator.get_config_message == nullptr || translator.get_config_message(&message) != B_OK ||
        message.FindInt32("bits/space", &space) != B_OK) {
        std::fprintf(stderr, "riscos-sprite: the add-on reports no setting\n");
        return exit_failed;
    }
    std::printf("%d (%s)\n", int(space), label_of(space));
    return exit_ok;
}
