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

#include "HelpText.h"
#include "ViewerWindow.h"
#include "addon.h"
#include "mirvane_version.h"
#include "settings_override.h"

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(viewer_usage_text().c_str(), stdout);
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
    const int32 full_colour = B_RGBA32;
    if (const result r = load_addon_in_space(default_addon_path(), &full_colour, &translator);
        r.what != outcome::ok) {
        std::fprintf(stderr, "riscos-sprite-viewer: %s\n", r.message.c_str());
        return 1;
    }
    const QStringList files = app.arguments().mid(1);
    auto* first = new ViewerWindow(translator);
    first->show();
    for (const QString& file : files) first->Open(file);
    const int code = app.exec();
    return code;
}
