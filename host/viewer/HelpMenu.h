// SPDX-License-Identifier: MIT
// The window's Help menu: its keys (F1), the manual page and About.
#ifndef HOST_VIEWER_HELP_MENU_H
#define HOST_VIEWER_HELP_MENU_H

class QMenuBar;
class QWidget;

// Adds the Help menu to `bar`; its windows belong to `parent`.
void add_help_menu(QMenuBar* bar, QWidget* parent);

#endif
