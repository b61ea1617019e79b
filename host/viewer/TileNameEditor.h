// SPDX-License-Identifier: MIT
// A sprite's name edited in place on its tile, as file managers rename:
// a rename refused leaves it open with what was typed, and why it was
// refused shown under it until the text changes.
#ifndef HOST_VIEWER_TILE_NAME_EDITOR_H
#define HOST_VIEWER_TILE_NAME_EDITOR_H

#include <QLineEdit>
#include <QPersistentModelIndex>

class QLabel;

class TileNameEditor : public QLineEdit {
    Q_OBJECT

  public:
    // Edits the name of `tile`; the reason shows in `parent`, the tiles'
    // viewport, beside the editor.
    TileNameEditor(const QModelIndex& tile, QWidget* parent);
    ~TileNameEditor() override;

    const QPersistentModelIndex& Tile() const { return fTile; }
    // The name as it was when editing began.
    const QString& Original() const { return fOriginal; }
    void SetOriginal(const QString& name);
    // Why the name typed was refused, shown under the editor; empty hides it.
    void ShowReason(const QString& why);
    QString Reason() const;
    // The label that shows the reason.
    QLabel* ReasonLabel() const { return fReason; }

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceReason();

    const QPersistentModelIndex fTile;
    QString fOriginal;
    QLabel* fReason = nullptr;
};

#endif
