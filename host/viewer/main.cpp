// SPDX-License-Identifier: MIT
// riscos-sprite-viewer: every sprite of a RISC OS sprite file in a window,
// decoded by the Mirvane add-on in full colour.
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <GraphicsDefs.h>

#include "ViewerWindow.h"
#include "addon.h"
#include "mirvane_version.h"
#include "settings_override.h"

namespace {

const char usage_text[] = "Usage: riscos-sprite-viewer [FILE...]\n"
                          "\n"
                          "Shows every sprite of each RISC OS sprite file in a window of its own: a tile\n"
                          "for each sprite with its name, size and depth, and the chosen one large, at\n"
                          "whole zooms and at its pixels' true shape.\n"
                          "\n"
                          "Keys:\n"
                          "  arrows        choose a sprite\n"
                          "  Enter         show the chosen sprite large\n"
                          "  Ctrl++ Ctrl+- zoom in and out (or Ctrl and the wheel); Ctrl+0 fits\n"
                          "  Ctrl+O        open files; they can also be dropped on the window\n"
                          "  Ctrl+S        export the chosen sprites as PNG images, named as\n"
                          "                'riscos-sprite convert --all' names them\n"
                          "  Ctrl+W Ctrl+Q close the window, quit\n"
                          "\n"
                          "Options:\n"
                          "  --help         show this help\n"
                          "  --version      show the version\n"
                          "\n"
                          "Exit status: 0, or 1 when the add-on could not be loaded.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("riscos-sprite-viewer %s\n", MIRVANE_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("riscos-sprite-viewer");
    QApplication::setOrganizationName("Mirvane");
    QApplication::setWindowIcon(QIcon::fromTheme("mirvane"));
    QApplication::setDesktopFileName("riscos-sprite-viewer");

    // In full colour with the mask as alpha, whatever the user's setting.
    AddOn translator;
    std::string error;
    const int32 full_colour = B_RGBA32;
    if (!load_addon_in_space(default_addon_path(), &full_colour, &translator, &error)) {
        std::fprintf(stderr, "riscos-sprite-viewer: cannot load the add-on %s: %s\n",
                     default_addon_path().c_str(), error.c_str());
        return 1;
    }
    const QStringList files = app.arguments().mid(1);
    auto* first = new ViewerWindow(translator);
    first->show();
    for (const QString& file : files) first->Open(file);
    const int code = app.exec();
    return code;
}
