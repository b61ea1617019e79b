// SPDX-License-Identifier: MIT
// What the window's menus do: File (open, save, export, close), Edit
// (undo, redo, paste, add images, rename, delete, the mode added images
// take), View (zoom, transparent pixels, the panel, the filter), Sprite,
// as the menu bar and the chosen sprite's menu hold it, and Help; with the
// dialogs they ask through. Every action first tells the status bar that
// what it said of the last one no longer holds.
#ifndef HOST_VIEWER_WINDOW_ACTIONS_H
#define HOST_VIEWER_WINDOW_ACTIONS_H

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "ExportRun.h"
#include "addon.h"

class QAction;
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
    // An action doing `act` on `keys`, the first the one its menu shows.
    QAction* Make(const QString& text, const std::function<void()>& act,
                  const QList<QKeySequence>& keys = {});
    void BuildMenus();
    // Undo and Redo named after what they would do, and enabled when they can.
    void ShowHistory();
    void BuildViewMenu();
    void BuildSpriteActions(QMenu* menu);
    void ChooseAndOpen();
    void ChooseAndExport(bool all);
    void SaveAs();
    void Paste();
    void ChooseAndAdd();
    QString Folder() const;

    const AddOn& fTranslator;
    ViewerWindow* const fWindow;
    QDockWidget* const fInfoDock;
    QMenu* fSpriteMenu = nullptr;
    QAction* fUndo = nullptr;
    QAction* fRedo = nullptr;
    // The Edit menu's, in the chosen sprite's menu too.
    QAction* fPaste = nullptr;
    QAction* fAddImages = nullptr;
    QAction* fRename = nullptr;
    QAction* fDelete = nullptr;
    QPointer<ExportRun> fExport;
};

#endif
