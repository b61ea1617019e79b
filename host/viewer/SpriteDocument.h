// SPDX-License-Identifier: MIT
// The sprite file a window edits: its sprites as they are being changed,
// each change kept in a history to undo and redo, images made into
// sprites, and the file saved whole. The sheet shows what it holds: each change is handed
// to it as the file's bytes, with the row to choose.
#ifndef HOST_VIEWER_SPRITE_DOCUMENT_H
#define HOST_VIEWER_SPRITE_DOCUMENT_H

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

#include "ImageAdding.h"
#include "file_stamp.h"
#include "sprite_area.h"

class SpriteSheet;
struct sprite_trade;

class SpriteDocument : public QObject {
    Q_OBJECT

  public:
    // The `current` of Changed that keeps the row chosen as it is.
    static constexpr int chosen_row = -1;
    // The history keeps this many changes, holding at most this many
    // bytes of sprites beside the file's own (a change holds only the
    // sprites it replaced, deleted or added): the oldest are forgotten
    // first, the last change made always kept.
    static constexpr int history_steps = 100;
    static constexpr uint64 history_bytes = uint64(64) << 20;

    explicit SpriteDocument(QObject* parent = nullptr);
    ~SpriteDocument() override;

    // The file the sheet is to read, not changed until the sheet has read
    // it whole; empty for a file not yet saved.
    void Open(const QString& path);
    const QString& Path() const { return fPath; }
    // The sheet that reads and shows the file: how far it got says why the
    // file cannot be changed yet.
    void SetSheet(const SpriteSheet* sheet);
    // The file as it is being edited, once its sprites are known.
    const sprite_area& Area() const { return fArea; }
    // Whether the file's sprites are known, and rewriting it loses nothing.
    bool Editable() const { return fEditable; }
    // Why the file cannot be changed; empty when it can.
    QString Unchangeable() const;

    // As ViewerWindow tells them: each change answers why it could not be
    // made, or nothing.
    QString AddImages(const QStringList& paths);
    QString AddImage(const QImage& image, const QString& name);
    // Starts making `images` into sprites; why it cannot, or nothing.
    QString StartAdding(std::vector<image_to_add> images);
    // Whether images become sprites in the form most of the file's
    // sprites take (see common_form), rather than the smallest that holds
    // each exactly; on at first. A file of no sprites has no form to match.
    void SetMatchingMode(bool on) { fMatchingMode = on; }
    bool MatchingMode() const { return fMatchingMode; }
    bool Adding() const;
    const QString& AddProblem() const { return fAddProblem; }
    void SetAddingGate(std::function<void()> gate) { fAddingGate = std::move(gate); }
    QString RenameSprite(int row, const QString& name);
    QString DeleteSprites(std::vector<int> rows);
    QString MoveSprites(std::vector<int> rows, int to);
    // The history: Undo and Redo answer false when there is nothing to
    // undo or redo; the texts name the change ("Rename"), empty for none.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    QString UndoText() const;
    QString RedoText() const;
    // The bytes the history holds beside the file's own.
    uint64 HistoryBytes() const;
    // Bounds the history afresh, dropping it: for tests.
    void SetHistoryBound(int steps, uint64 bytes);
    QString SaveTo(const QString& path);
    bool ChangedOnDisk() const;
    // The file on disk as it stands now is the one a save replaces.
    void TakeDiskState();
    // Drops the changes, for the sheet to read the file again.
    void Forget();
    // Stops the images being made.
    void Cancel();

  signals:
    // The file's bytes to show, and the sheet's row to choose (chosen_row
    // to keep the chosen one).
    void Changed(std::shared_ptr<const std::vector<unsigned char>> bytes, int current);
    void ModifiedChanged(bool modified);
    // Why a change or an addition came to nothing, for the status bar.
    void Problem(const QString& why);
    // What is being done meanwhile; empty once it is done.
    void Busy(const QString& what);
    // What Undo and Redo would do changed.
    void HistoryChanged();

  private:
    friend class SpriteChange;
    // Makes the change to `after`, kept in the history as `what`.
    void Change(sprite_trade after, int current, const QString& what);
    // Trades the file's sprites with the side `other` tells, then shows them.
    void Trade(sprite_trade* other, int current);
    // Forgets the oldest changes while the history holds more than it may.
    void Trim();
    void Show(int current);
    // The sheet has listed the file's sprites.
    void Listed();
    void Added();

    QPointer<const SpriteSheet> fSheet;
    sprite_area fArea;
    bool fEditable = false;
    QString fPath;
    // The file as it was read or last saved, to know a change on disk by;
    // none before it is known.
    file_stamp fStamp;
    bool fHasStamp = false;
    // Undone to its clean state, the file is as saved.
    QUndoStack fUndo;
    // The oldest changes of the stack forgotten: they are never undone.
    int fForgotten = 0;
    uint64 fHistoryBytes = history_bytes;
    QPointer<ImageAdding> fAdding;
    std::function<void()> fAddingGate;
    QString fAddProblem;
    bool fMatchingMode = true;
};

#endif
