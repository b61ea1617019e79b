// SPDX-License-Identifier: MIT
#include "SpriteDocument.h"

#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

#include "PlainText.h"
#include "SpriteChange.h"
#include "SpriteSheet.h"
#include "decode.h"
#include "edited_file.h"
#include "sprite_saving.h"
#include "sprite_writer.h"

SpriteDocument::SpriteDocument(QObject* parent) : QObject(parent)
{
    // Ctrl+Z undoes the last change, as the keys and the README say; the
    // stack takes its limit only while it is empty.
    fUndo.setUndoLimit(1);
    connect(&fUndo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit ModifiedChanged(!clean); });
}

SpriteDocument::~SpriteDocument() = default;

void SpriteDocument::Open(const QString& path)
{
    fPath = path;
}

void SpriteDocument::SetSheet(const SpriteSheet* sheet)
{
    fSheet = sheet;
    connect(sheet, &SpriteSheet::Listed, this, &SpriteDocument::Listed);
}

void SpriteDocument::Listed()
{
    // The file as read: its sprites, to be edited, once it is known that
    // rewriting it loses nothing.
    if (fEditable || fSheet->Data() == nullptr) return;
    std::string why;
    fEditable =
        split_sprite_file(fSheet->Data()->data(), fSheet->Data()->size(), &fArea, &why) && fArea.dropped == 0;
    fStamp = fSheet->Source()->Stamp();
    fHasStamp = fEditable;
}

QString SpriteDocument::Unchangeable() const
{
    if (fSheet == nullptr || fEditable) return {};
    if (!fSheet->Loaded()) return tr("The file is still being read.");
    if (fSheet->Data() == nullptr)
        return tr("%1 is too large to change here: it is shown from where it lies.")
            .arg(QFileInfo(fPath).fileName());
    return tr("%1 cannot be changed without losing part of it.").arg(QFileInfo(fPath).fileName());
}

void SpriteDocument::Change(sprite_area next, int current)
{
    fUndo.push(new SpriteChange(this, std::move(next), current));
}

void SpriteDocument::Trade(sprite_area* other, int current)
{
    std::swap(fArea, *other);
    Show(current);
}

void SpriteDocument::Show(int current)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::string why;
    if (!join_sprite_file(fArea, bytes.get(), &why)) {
        emit Problem(text_of(why));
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

QString SpriteDocument::StartAdding(std::vector<image_to_add> images)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    if (Adding()) return tr("Images are still being added.");
    if (images.empty()) return {};
    fAddProblem.clear();
    delete fAdding;
    fAdding = new ImageAdding(std::move(images), in_process_memory_budget, fAddingGate, this);
    connect(fAdding, &ImageAdding::Finished, this, &SpriteDocument::Added);
    emit Busy(fAdding->Count() == 1 ? tr("Adding an image...")
                                    : tr("Adding %1 images...").arg(fAdding->Count()));
    fAdding->Start();
    return {};
}

void SpriteDocument::Added()
{
    if (fAdding == nullptr) return;
    emit Busy({});
    fAddProblem = fAdding->Problem();
    // The file may have become one that cannot be changed meanwhile.
    if (fAddProblem.isEmpty()) fAddProblem = Unchangeable();
    if (!fAddProblem.isEmpty()) {
        emit Problem(fAddProblem);
        return;
    }
    sprite_area next = fArea;
    int last = -1;
    for (const added_sprite& sprite : fAdding->Sprites()) {
        put_sprite(&next, sprite.bytes);
        last = int(find_sprite(next, sprite.name));
    }
    fAdding->Sprites().clear();
    if (last >= 0) Change(std::move(next), last);
}

void SpriteDocument::Cancel()
{
    if (fAdding != nullptr) fAdding->Cancel();
}

QString SpriteDocument::RenameSprite(int row, const QString& wanted)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    if (fSheet == nullptr || row < 0 || size_t(row) >= fArea.sprites.size()) return tr("No such sprite.");
    std::string name, why;
    if (!sprite_name_of(wanted.toStdString(), &name, &why)) return text_of(why);
    const long taken = find_sprite(fArea, name);
    if (taken >= 0 && taken != row) return tr("There is already a sprite named %1.").arg(text_of(name));
    sprite_area next = fArea;
    set_sprite_name(&next.sprites[size_t(row)], name);
    Change(std::move(next), row);
    return {};
}

QString SpriteDocument::DeleteSprites(std::vector<int> rows)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return tr("Choose the sprites to delete.");
    if (rows.front() < 0 || size_t(rows.back()) >= fArea.sprites.size()) return tr("No such sprite.");
    sprite_area next = fArea;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) next.sprites.erase(next.sprites.begin() + *r);
    Change(std::move(next), rows.front());
    return {};
}

QString SpriteDocument::MoveSprites(std::vector<int> rows, int to)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int count = int(fArea.sprites.size());
    if (rows.empty() || rows.front() < 0 || rows.back() >= count || to < 0 || to > count)
        return tr("No such sprite.");
    sprite_area next;
    next.extension = fArea.extension;
    std::vector<std::vector<unsigned char>> moved, kept;
    int before = 0; // kept sprites ahead of the drop
    for (int i = 0; i < count; ++i) {
        const bool moving = std::binary_search(rows.begin(), rows.end(), i);
        (moving ? moved : kept).push_back(fArea.sprites[size_t(i)]);
        if (!moving && i < to) ++before;
    }
    next.sprites = std::move(kept);
    next.sprites.insert(next.sprites.begin() + before, moved.begin(), moved.end());
    if (next.sprites == fArea.sprites) return {};
    Change(std::move(next), before);
    return {};
}

bool SpriteDocument::Undo()
{
    if (!fUndo.canUndo()) return false;
    fUndo.undo();
    return true;
}

QString SpriteDocument::SaveTo(const QString& path)
{
    if (fSheet == nullptr || !fEditable) return tr("There is no sprite file to save.");
    std::vector<unsigned char> bytes;
    std::string why;
    if (!join_sprite_file(fArea, &bytes, &why)) return text_of(why);
    const std::string target = path.toStdString();
    EditedFile file;
    edit_rules rules;
    rules.may_be_new = true;
    // The window never waits on another program: it says so instead.
    rules.wait = false;
    if (const result r = file.Open(target, rules); r.what != outcome::ok) return message_of(r);
    if (const result r = file.MayChange(false); r.what != outcome::ok)
        return message_of(r) + "\n\n" + tr("Save it under another name with Save as.");
    if (path == fPath && fHasStamp && file.Exists() && file.Stamp() != fStamp)
        return tr("%1 has changed on disk since it was read; nothing was saved.")
            .arg(QFileInfo(path).fileName());
    if (const result r = file.Replace(bytes.data(), bytes.size()); r.what != outcome::ok)
        return message_of(r);
    fPath = path;
    fStamp = file.Written();
    fHasStamp = true;
    // Undone from here, the file differs from the one saved.
    fUndo.setClean();
    Show(chosen_row);
    return {};
}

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
    fEditable = fHasStamp = false;
    fArea = {};
    fUndo.clear();
}
