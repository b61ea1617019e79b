// SPDX-License-Identifier: MIT
// Every sprite of one sprite file, as a list model: the file is read and
// its sprites are decoded off the interface thread, each handed to the
// add-on as a one-sprite file of its own, and each row fills in as its
// sprite arrives.
#ifndef HOST_VIEWER_SPRITE_SHEET_H
#define HOST_VIEWER_SPRITE_SHEET_H

#include <QAbstractListModel>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

#include "addon.h"
#include "decode.h"
#include "sprite_file.h"

// One sprite as the window shows it.
struct sheet_sprite {
    sprite_entry entry;
    bool decoded = false; // false until its decoding ended, well or not
    QImage image;         // ARGB32, pixel for pixel; null when refused
    sprite_extent extent;
    QString refusal; // the host's diagnosis when the add-on refused it
    QString brief;   // a few words of it, for the tile
};

// `text` as a tooltip that shows it as written, never as markup.
QString plain_tooltip(const QString& text);

class SpriteSheet : public QAbstractListModel {
    Q_OBJECT

  public:
    // ShapeRole: screen pixels a sprite pixel takes at its true shape.
    // BriefRole: the refusal in a few words, for the tile.
    enum Role { ImageRole = Qt::UserRole + 1, RefusalRole, SizeRole, DepthRole, ShapeRole, BriefRole };

    // `translator` decodes in full colour and outlives the sheet.
    explicit SpriteSheet(const AddOn& translator, QObject* parent = nullptr);
    ~SpriteSheet() override;

    // Starts reading `path`; Loaded or Failed follows.
    void Open(const QString& path);
    // Shows `data` (an edited file, to be saved as `path`, which it may
    // not be yet) in place of what is shown: the work for the old sprites
    // is dropped. An empty area shows as no tiles; Loaded follows.
    void Show(std::shared_ptr<const std::vector<unsigned char>> data, const QString& path);
    // Stops reading and decoding; what is done stays.
    void Cancel();

    const QString& Path() const { return fPath; }
    const std::vector<sheet_sprite>& Sprites() const { return fSprites; }
    // The file's bytes, once read.
    const std::shared_ptr<const std::vector<unsigned char>>& Data() const { return fData; }
    // Why the file holds no sprites to show; empty when it does.
    const QString& Problem() const { return fProblem; }
    bool AllDecoded() const { return fDecoded == fSprites.size() && fLoaded; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Tiles are dragged among themselves to reorder them: the drop is told
    // by MoveWanted, for the window to change the file.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

  signals:
    void Progress(qint64 done, qint64 total); // bytes read
    void Loaded();                            // the list of sprites is known
    void Failed(const QString& why);          // no sprite to show
    void AllDone();                           // every sprite decoded
    // Tiles `rows` dropped before row `to` (the count for the end).
    void MoveWanted(const std::vector<int>& rows, int to);

  private:
    struct decoded_sprite {
        size_t row;
        QImage image;
        sprite_extent extent;
        QString refusal;
        QString brief;
    };
    void Listed(std::shared_ptr<const std::vector<unsigned char>> data, const QString& error);
    void Arrived(const std::vector<decoded_sprite>& batch);
    void Restart();
    void DecodeAll();

    const AddOn& fTranslator;
    QString fPath;
    std::shared_ptr<const std::vector<unsigned char>> fData;
    std::vector<sheet_sprite> fSprites;
    size_t fDecoded = 0;
    bool fLoaded = false;
    QString fProblem;
    // Shared with the work in flight, which stops when it is set.
    std::shared_ptr<std::atomic<bool>> fCancelled = std::make_shared<std::atomic<bool>>(false);
    // The sheet's own threads, so that it can wait for its work alone.
    QThreadPool fPool;
};

#endif
