// SPDX-License-Identifier: MIT
#include "HelpText.h"

namespace {

// Holds the viewer's help as constant text and joins it when asked. The key list stands apart from
// the text before and after it, so that it can be shown alone as well as inside the full help, and
// a key is described in one place. The pieces meet without separators: this one ends with the
// "Keys:" heading and its newline, the list follows with its first row, and the tail brings its
// own blank line. The arrays are fixed at compile time, so the text can be asked for at any
// moment, even before main.
const char usage_head[] = "Usage: riscos-sprite-viewer [FILE...]\n"
                          "\n"
                          "Shows every sprite of each RISC OS sprite file in a window of its own: a tile\n"
                          "for each sprite with its name, size and depth, the chosen one large, at whole\n"
                          "zooms and at its pixels' true shape, and what it is beside it: mode, depth,\n"
                          "pixel shape, mask, palette and where it lies in the file. Images dropped or\n"
                          "pasted become sprites; sprites can be renamed, deleted and reordered,\n"
                          "changes undone and redone, and the file saved.\n"
                          "\n"
                          "Keys:\n";

// The leading newline makes the blank line between the last words on keys and the options; without
// it the heading would stand directly under them.
const char usage_tail[] = "\n"
                          "Options:\n"
                          "  --help         show this help\n"
                          "  --version      show the version\n"
                          "\n"
                          "Exit status: 0, or 1 when the add-on could not be loaded.\n";

} // namespace

// Adjacent literals are joined with nothing between them, so each row needs its own "\n" or it
// runs into the next. Keys start at column 2 and what they do at column 16, counted from 0, where
// continued rows start too: "Ctrl+Shift+C" is 12 characters and takes 2 spaces after it, "F2"
// takes 12. The columns line up only in a fixed-width font. The list ends with a newline, which
// the tail relies on.
const char viewer_keys_text[] = "  arrows        choose a sprite, also while one is shown large\n"
                                "  Enter         show the chosen sprite large and fit it\n"
                                "  Escape        back to the tiles from the large view\n"
                                "  Ctrl+F        filter the tiles by name as you type; typing on the\n"
                                "                tiles starts the filter too\n"
                                "  Ctrl++ Ctrl+- zoom in and out (or Ctrl and the wheel); Ctrl+0 zooms\n"
                                "                to fit the large view\n"
                                "  Ctrl+C        copy the chosen sprite's picture, with its transparency\n"
                                "  Ctrl+Shift+C  copy the chosen sprite's name\n"
                                "  Ctrl+I        show or hide the information on the chosen sprite\n"
                                "  Menu          the chosen sprite's menu (or the right button): export,\n"
                                "                copy the picture or the name, rename, delete, paste,\n"
                                "                add images, information\n"
                                "  Ctrl+O        open files; they can also be dropped on the window\n"
                                "  Ctrl+S        save the file\n"
                                "  Ctrl+Shift+S  save it under another name\n"
                                "  Ctrl+E        export the chosen sprites as PNG images, named as\n"
                                "                'riscos-sprite convert --all' names them\n"
                                "  Ctrl+V        add the image on the clipboard as a sprite; images\n"
                                "                dropped on the window are added too, in the mode\n"
                                "                most of the file's sprites have (Edit > Match this\n"
                                "                file's mode)\n"
                                "  F2            rename the chosen sprite on its tile: Enter renames,\n"
                                "                Escape leaves the name as it was\n"
                                "  Delete        delete the chosen sprites\n"
                                "  Ctrl+Z        undo the last change, again for the one before\n"
                                "  Ctrl+Shift+Z  redo what was undone (Ctrl+Y too)\n"
                                "  F1            these keys (the Help menu also has this manual and\n"
                                "                About)\n"
                                "  Ctrl+W Ctrl+Q close the window, quit\n"
                                "\n"
                                "Tiles can be dragged out of the window as PNG images, and dragged\n"
                                "between others to reorder the file while they are in its order\n"
                                "with no filter.\n";

// Has no newline at its end, unlike the help texts, so it can stand within a line.
const char viewer_licence_text[] = "MIT licence";

// The first piece is made a std::string because two character arrays cannot be added with +; the
// rest are then appended in reading order. Each call builds a new string, which the caller owns.
std::string viewer_usage_text()
{
    return std::string(usage_head) + viewer_keys_text + usage_tail;
}
