// SPDX-License-Identifier: MIT
// What the window's menus do: File (open, save, export, close), Edit
// (undo, paste, rename, delete), View (zoom, transparent pixels, the
// panel, the filter), Sprite, as the menu bar and the chosen sprite's
// menu hold it, and Help; with the dialogs they ask through.
#ifndef HOST_VIEWER_WINDOW_ACTIONS_H
#define HOST_VIEWER_WINDOW_ACTIONS_H

#include <QObject>
#include <QPointer>
#include <QString>

#include "ExportRun.h"
#include "addon.h"

class QDockWidget;
class QMenu;
class ViewerWindow;

class WindowActions : public QObject {
    Q_OBJECT

  public:
    // Adds the menus to `window`'s menu bar; `info` is the dock of its
    // information panel. `translator` exports and outlives the actions.
    WindowActions(const AddOn& translator, ViewerWindow* window, QDockWidget* info);

    // The chosen sprite's menu, as the right button and the Menu key open it.
    QMenu* SpriteMenu() const { return fSpriteMenu; }
    // As ViewerWindow tells them.
    ExportRun* ExportTo(const QString& folder, bool all);
    void CopyImage();
    void CopyName();
    // Saves the file where it is, asking where first when it is new, and
    // what to do when another program changed it meanwhile.
    void Save();
    // Stops the export running, if one is.
    void StopExport();

  private:
    void BuildMenus();
    void BuildViewMenu();
    void BuildSpriteActions(QMenu* menu);
    void ChooseAndOpen();
    void ChooseAndExport(bool all);
    void SaveAs();
    void Paste();
    void AskRename();
    QString Folder() const;

    const AddOn& fTranslator;
    ViewerWindow* const fWindow;
    QDockWidget* const fInfoDock;
    QMenu* fSpriteMenu = nullptr;
    QPointer<ExportRun> fExport;
};

#endif
