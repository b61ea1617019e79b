// SPDX-License-Identifier: MIT
#include "SpriteDocument.h"

#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

#include "PlainText.h"
#include "SpriteChange.h"
#include "SpriteSheet.h"
#include "common_form.h"
#include "decode.h"
#include "saved_file.h"
#include "sprite_saving.h"
#include "sprite_writer.h"

SpriteDocument::SpriteDocument(QObject* parent) : QObject(parent)
{
    fUndo.setUndoLimit(history_steps);
    connect(&fUndo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit ModifiedChanged(!clean); });
    connect(&fUndo, &QUndoStack::indexChanged, this, &SpriteDocument::HistoryChanged);
}

SpriteDocument::~SpriteDocument()
{
    // The stack empties itself as it goes, telling of it: not to a window
    // that is going too.
    fUndo.disconnect(this);
}

void SpriteDocument::Open(const QString& path)
{
    fPath = path;
}

void SpriteDocument::SetSheet(const SpriteSheet* sheet)
{
    fSheet = sheet;
    connect(sheet, &SpriteSheet::Listed, this, &SpriteDocument::Listed);
}

// Runs at each listing, but once the file is editable it returns early: from then on fArea is what
// is edited and the sheet only shows it.
void SpriteDocument::Listed()
{
    // The file as read: its sprites, to be edited, once it is known that
    // rewriting it loses nothing.
    if (fEditable || fSheet->Data() == nullptr) return;
    fEditable =
        split_sprite_file(fSheet->Data()->data(), fSheet->Data()->size(), &fArea).what == outcome::ok &&
        fArea.dropped == 0;
    // The stamp comes from the source the sheet read, not from the disk as it is now, so a change
    // made since the reading is still noticed.
    fStamp = fSheet->Source()->Stamp();
    fHasStamp = fEditable;
}

// The order of the tests matters: a sheet still loading may have no data yet, and must not be
// taken for a file too large to hold.
QString SpriteDocument::Unchangeable() const
{
    if (fSheet == nullptr || fEditable) return {};
    if (!fSheet->Loaded()) return tr("The file is still being read.");
    if (fSheet->Data() == nullptr)
        return tr("%1 is too large to change here: it is shown from where it lies.")
            .arg(QFileInfo(fPath).fileName());
    return tr("%1 cannot be changed without losing part of it.").arg(QFileInfo(fPath).fileName());
}

void SpriteDocument::Change(sprite_trade after, int current, const QString& what)
{
    // The commands above the current one go, and beyond the limit so does
    // the oldest: those forgotten go with them.
    const int kept = fUndo.index();
    // The stack owns the command, and push runs its redo, so the sprites are already traded and
    // shown when this returns.
    fUndo.push(new SpriteChange(this, std::move(after), current, what));
    // fForgotten counts from the bottom of the stack, so it drops by as many commands as the limit
    // removed there. At a limit of 100 with all 100 done, 101 - 100 = 1 went; after undoing back
    // to 40, the push leaves 41 and 41 - 41 = 0 went.
    fForgotten = std::max(0, fForgotten - (kept + 1 - fUndo.count()));
    Trim();
}

void SpriteDocument::Trade(sprite_trade* other, int current)
{
    trade_sprites(&fArea.sprites, other);
    Show(current);
}

// Undone changes count too, since they hold sprites for redo. The cast relies on Change being the
// one place that pushes to the stack.
uint64 SpriteDocument::HistoryBytes() const
{
    uint64 bytes = 0;
    for (int i = fForgotten; i < fUndo.count(); ++i)
        bytes += static_cast<const SpriteChange*>(fUndo.command(i))->Bytes();
    return bytes;
}

void SpriteDocument::Trim()
{
    // The oldest changes forgotten first, the last one made always kept.
    const int before = fForgotten;
    // Forgotten commands stay in the stack as empty shells, so its indexes do not shift. With
    // three changes done, the first two may go and the third stays. The const_cast is needed
    // because QUndoStack gives out its commands as const.
    while (fForgotten < fUndo.index() - 1 && HistoryBytes() > fHistoryBytes)
        const_cast<SpriteChange*>(static_cast<const SpriteChange*>(fUndo.command(fForgotten++)))->Forget();
    // Forgetting does not move the stack's index, so the stack itself gives no signal that CanUndo
    // may have changed.
    if (fForgotten != before) emit HistoryChanged();
}

void SpriteDocument::SetHistoryBound(int steps, uint64 bytes)
{
    // The stack takes its limit only while it is empty.
    fUndo.clear();
    fForgotten = 0;
    fUndo.setUndoLimit(steps);
    fHistoryBytes = bytes;
}

// Joins the whole file anew into a buffer of its own, so receivers may keep the bytes while later
// edits go on. When joining fails, Problem is sent in place of Changed.
void SpriteDocument::Show(int current)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    if (const result r = sprite_file_bytes(fArea, {}, bytes.get()); r.what != outcome::ok) {
        emit Problem(text_of(r.detail));
        return;
    }
    // Made here from nothing: a file of its own, to be saved.
    if (fSheet == nullptr) fEditable = true;
    emit Changed(bytes, current);
}

QString SpriteDocument::AddImages(const QStringList& paths)
{
    std::vector<image_to_add> images;
    for (const QString& path : paths) {
        image_to_add image;
        image.path = image.label = path.toStdString();
        // Only the last suffix is dropped before the name is made: "tree.old.png" gives
        // "tree.old".
        image.name = sprite_name_from(QFileInfo(path).completeBaseName().toStdString());
        images.push_back(std::move(image));
    }
    return StartAdding(std::move(images));
}

QString SpriteDocument::AddImage(const QImage& image, const QString& name)
{
    if (image.isNull()) return tr("The image is empty.");
    image_to_add one;
    one.name = one.label = sprite_name_from(name.toStdString());
    one.image = image;
    return StartAdding({one});
}

bool SpriteDocument::Adding() const
{
    return fAdding != nullptr && !fAdding->Done();
}

// Only starts the work: the sprites arrive later in Added. An empty list also answers with
// nothing, and leaves the previous run and its problem as they were.
QString SpriteDocument::StartAdding(std::vector<image_to_add> images)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    if (Adding()) return tr("Images are still being added.");
    if (images.empty()) return {};
    fAddProblem.clear();
    // The run before is finished, as Adding has just told, and is kept until now; the QPointer
    // makes a first call delete null.
    delete fAdding;
    // The smallest exact form, unless the file has one to match.
    sprite_form form;
    if (fMatchingMode) common_form(fArea, &form);
    fAdding = new ImageAdding(std::move(images), form, in_process_memory_budget, fAddingGate, this);
    // Connected before Start, so that a run that ends quickly is still heard.
    connect(fAdding, &ImageAdding::Finished, this, &SpriteDocument::Added);
    emit Busy(fAdding->Count() == 1 ? tr("Adding an image...")
                                    : tr("Adding %1 images...").arg(fAdding->Count()));
    fAdding->Start();
    return {};
}

void SpriteDocument::Added()
{
    if (fAdding == nullptr) return;
    // Sent ahead of the early return, so that the busy text goes away on failure too.
    emit Busy({});
    fAddProblem = fAdding->Problem();
    // The file may have become one that cannot be changed meanwhile.
    if (fAddProblem.isEmpty()) fAddProblem = Unchangeable();
    if (!fAddProblem.isEmpty()) {
        emit Problem(fAddProblem);
        return;
    }
    // Each in place of the sprite of its name, or after the others.
    sprite_trade after = sprite_trade::same_as(fArea.sprites.size());
    int last = -1;
    // Sprites of this batch are searched before the file's, so of two images with one name the
    // later wins. With a, b in the file and images b, c, b, the rows go {0, -1}, {0, -1, -2}, {0,
    // -3, -2}; held[0] then has no row and is dropped by the trade.
    for (added_sprite& sprite : fAdding->Sprites()) {
        long at = -1;
        for (size_t i = 0; i < after.rows.size() && at < 0; ++i)
            if (after.rows[i] < 0 &&
                same_sprite_name(name_of_sprite(after.held[size_t(-1 - after.rows[i])]), sprite.name))
                at = long(i);
        // A row of fArea is also a row of `after`: replacing keeps places and new sprites go at
        // the end.
        if (at < 0) at = find_sprite(fArea, sprite.name);
        if (at >= 0) {
            // Not Hold, which would add a row: here the existing row is pointed at the new sprite.
            after.held.push_back(std::move(sprite.bytes));
            after.rows[size_t(at)] = -int32(after.held.size());
        } else {
            after.Hold(std::move(sprite.bytes));
            at = long(after.rows.size()) - 1;
        }
        last = int(at);
    }
    const size_t count = fAdding->Sprites().size();
    fAdding->Sprites().clear();
    if (last >= 0)
        Change(std::move(after), last, count == 1 ? tr("Add Image") : tr("Add %1 Images").arg(count));
}

void SpriteDocument::Cancel()
{
    if (fAdding != nullptr) fAdding->Cancel();
}

QString SpriteDocument::RenameSprite(int row, const QString& wanted)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    if (fSheet == nullptr || row < 0 || size_t(row) >= fArea.sprites.size()) return tr("No such sprite.");
    std::string name;
    // Typed as the tile shows names: Latin-1 beyond ASCII, as RISC OS holds it.
    if (const result r = sprite_name_of_text(wanted.toStdString(), &name); r.what != outcome::ok)
        return text_of(r.message);
    const long taken = find_sprite(fArea, name);
    // A match on the row itself is no clash.
    if (taken >= 0 && taken != row)
        return tr("There is already a sprite named %1.").arg(text_of(printable_name(name)));
    // The very same name makes no entry in the history.
    if (name_of_sprite(fArea.sprites[size_t(row)]) == name) return {};
    // A copy, because fArea must stay as it is until the trade, which moves the old sprite into
    // the history.
    sprite_bytes renamed = fArea.sprites[size_t(row)];
    set_sprite_name(&renamed, name);
    sprite_trade after = sprite_trade::same_as(fArea.sprites.size());
    after.held.push_back(std::move(renamed));
    after.rows[size_t(row)] = -1;
    Change(std::move(after), row, tr("Rename"));
    return {};
}

QString SpriteDocument::DeleteSprites(std::vector<int> rows)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    // Sorted, the first and last rows are enough to check the range, and binary_search can be used
    // below.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return tr("Choose the sprites to delete.");
    if (rows.front() < 0 || size_t(rows.back()) >= fArea.sprites.size()) return tr("No such sprite.");
    sprite_trade after;
    for (size_t i = 0; i < fArea.sprites.size(); ++i)
        if (!std::binary_search(rows.begin(), rows.end(), int(i))) after.rows.push_back(int32(i));
    // Nothing is held here: the trade itself moves the deleted sprites into the change. Deleting
    // rows 1 and 3 of five leaves {0, 2, 4} and chooses row 1, the old row 2.
    Change(std::move(after), rows.front(), tr("Delete"));
    return {};
}

// `to` is a gap between sprites in the old numbering, from 0 to the count. Moving rows 1 and 3 of
// five to 4 gives {0, 2, 1, 3, 4}, with row 2, the first one moved, chosen.
QString SpriteDocument::MoveSprites(std::vector<int> rows, int to)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int count = int(fArea.sprites.size());
    if (rows.empty() || rows.front() < 0 || rows.back() >= count || to < 0 || to > count)
        return tr("No such sprite.");
    // The kept sprites ahead of the drop, the moved ones, then the rest.
    sprite_trade after;
    for (int i = 0; i < to; ++i)
        if (!std::binary_search(rows.begin(), rows.end(), i)) after.rows.push_back(int32(i));
    const int before = int(after.rows.size());
    after.rows.insert(after.rows.end(), rows.begin(), rows.end());
    for (int i = to; i < count; ++i)
        if (!std::binary_search(rows.begin(), rows.end(), i)) after.rows.push_back(int32(i));
    // A drop that leaves the order alone, such as row 1 to gap 1 or 2, makes no entry in the
    // history.
    if (after.rows == sprite_trade::same_as(size_t(count)).rows) return {};
    Change(std::move(after), before, tr("Move"));
    return {};
}

bool SpriteDocument::CanUndo() const
{
    // The stack's own canUndo would still count the forgotten commands, which have nothing to
    // trade back.
    return fUndo.index() > fForgotten;
}

bool SpriteDocument::CanRedo() const
{
    // Trim only forgets below the stack's index, so changes waiting for redo are whole.
    return fUndo.canRedo();
}

QString SpriteDocument::UndoText() const
{
    return CanUndo() ? fUndo.undoText() : QString();
}

QString SpriteDocument::RedoText() const
{
    return fUndo.redoText();
}

bool SpriteDocument::Undo()
{
    if (!CanUndo()) return false;
    fUndo.undo();
    // A trade changes what the history holds: undoing a deletion gives sprites back to the file,
    // undoing an addition takes them into the history.
    Trim();
    return true;
}

bool SpriteDocument::Redo()
{
    if (!CanRedo()) return false;
    fUndo.redo();
    Trim();
    return true;
}

QString SpriteDocument::SaveTo(const QString& path)
{
    if (fSheet == nullptr || !fEditable) return tr("There is no sprite file to save.");
    const std::string target = path.toStdString();
    EditedFile file;
    edit_rules rules;
    rules.may_be_new = true;
    // The window never waits on another program: it says so instead.
    rules.wait = false;
    if (const result r = file.Open(target, rules); r.what != outcome::ok) return message_of(r);
    if (const result r = file.MayChange(false); r.what != outcome::ok)
        return message_of(r) + "\n\n" + tr("Save it under another name with Save as.");
    // Compared only when saving over the document's own file, and after opening it. TakeDiskState
    // makes this test pass by taking the disk's stamp as the known one.
    if (path == fPath && fHasStamp && file.Exists() && file.Stamp() != fStamp)
        return tr("%1 has changed on disk since it was read; nothing was saved.")
            .arg(QFileInfo(path).fileName());
    // The file's bytes are joined last: only what is beyond the format's
    // offsets fails there, in their words alone.
    if (const result r = write_sprite_file(fArea, target, &file); r.what != outcome::ok)
        return r.what == outcome::too_large ? text_of(r.detail) : message_of(r);
    // Path, stamp and clean state change only once the write has succeeded; a failed save leaves
    // the document as it was.
    fPath = path;
    // Without the new stamp, the document's own save would look like a change made on disk.
    fStamp = file.Written();
    fHasStamp = true;
    // Undone from here, the file differs from the one saved.
    fUndo.setClean();
    Show(chosen_row);
    return {};
}

// A file that is missing or cannot be looked at counts as unchanged.
bool SpriteDocument::ChangedOnDisk() const
{
    struct stat st;
    return fHasStamp && !fPath.isEmpty() && ::stat(fPath.toStdString().c_str(), &st) == 0 &&
           stamp_of(st) != fStamp;
}

void SpriteDocument::TakeDiskState()
{
    struct stat st;
    if (::stat(fPath.toStdString().c_str(), &st) == 0) fStamp = stamp_of(st);
}

void SpriteDocument::Forget()
{
    // Listed takes in a file only while fEditable is false, so this must be cleared for the next
    // reading to count. The path and the sheet are kept.
    fEditable = fHasStamp = false;
    fArea = {};
    fUndo.clear();
    fForgotten = 0;
    emit HistoryChanged();
}
