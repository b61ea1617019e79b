// SPDX-License-Identifier: MIT
// Every sprite of one sprite file, as a list model, within one memory
// budget for the whole file: the file stays where it lies and is walked
// for its sprites' headers alone; a tile's picture is decoded when the
// tile is asked for, kept small and dropped when others need the room;
// the large view decodes one sprite whole. All of it off the interface
// thread, each sprite handed to the add-on as a one-sprite file of its own.
// The model is SpriteSheet.cpp's, the work SheetWork.cpp's.
#ifndef HOST_VIEWER_SPRITE_SHEET_H
#define HOST_VIEWER_SPRITE_SHEET_H

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "addon.h"
#include "decode.h"
#include "memory_budget.h"
#include "sprite_decoding.h"
#include "sprite_info.h"
#include "sprite_source.h"

// The window's memory for one file, 1 GiB in all, in parts that never
// wait on one another: the list of its sprites, the tiles' pictures kept,
// the file itself when it is short enough to be changed, the tiles'
// decodings in flight, and the large view, its decoding and its image.
// A sprite needing more than its part is refused as too large.
struct sheet_budget {
    size_t most_sprites = size_t(1) << 21; // 32 bytes each: 64 MiB
    uint64 tiles = uint64(64) << 20;       // over 1,700 tiles of 96 x 96
    // A file this long or shorter is read whole, to be changed.
    uint64 held_file = uint64(64) << 20;
    // An 8192 x 8192 sprite of 1 bit, or 4096 x 4096 in full colour...
    uint64 tile_decodings = uint64(288) << 20;
    // ...and the same shown whole, beside the add-on's image.
    uint64 large = uint64(544) << 20;

    uint64 Total() const;
};

class SpriteSheet : public QAbstractListModel {
    Q_OBJECT

  public:
    // ShapeRole: screen pixels a pixel of ImageRole's picture takes.
    // BriefRole: the refusal in a few words, for the tile.
    // HeaderSizeRole, HeaderDepthRole, HeaderShapeRole: what the sprite's
    // header says, known before (and without) decoding it.
    enum Role {
        ImageRole = Qt::UserRole + 1,
        RefusalRole,
        SizeRole,
        DepthRole,
        ShapeRole,
        BriefRole,
        HeaderSizeRole,
        HeaderDepthRole,
        HeaderShapeRole
    };
    // The side of a tile's picture.
    static constexpr uint32 tile_side = 96;

    // `translator` decodes in full colour and outlives the sheet.
    explicit SpriteSheet(const AddOn& translator, QObject* parent = nullptr, const sheet_budget& budget = {});
    ~SpriteSheet() override;

    // Starts reading `path` in place of what is shown, the work for that
    // dropped; Listed or Failed follows.
    void Open(const QString& path);
    // Shows `data` (an edited file, to be saved as `path`, which it may
    // not be yet) in place of what is shown: the work for the old sprites
    // is dropped. An empty area shows as no tiles; Listed follows.
    void Show(std::shared_ptr<const std::vector<unsigned char>> data, const QString& path);
    // Stops reading and decoding; what is done stays.
    void Cancel();

    const QString& Path() const { return fPath; }
    // The file, once it is open; shared with the work that reads it.
    const std::shared_ptr<const SpriteSource>& Source() const { return fSource; }
    // The file's bytes when it was short enough to be read whole, or shown
    // from memory; null otherwise.
    std::shared_ptr<const std::vector<unsigned char>> Data() const
    {
        return fSource != nullptr ? fSource->Held() : nullptr;
    }
    size_t Count() const { return fRows.size(); }
    sprite_entry Entry(size_t row) const;
    // What the header of `row` says, palette and all; false when it
    // cannot be read or does not fit in the sprite. `with_palette` false
    // reads the header words alone.
    bool Header(size_t row, sprite_info* info, bool with_palette = true) const;
    // The name for messages, as the file labels its sprites.
    std::string Label(size_t row) const;
    // Why the file holds no sprites to show, or what of it is not shown;
    // empty when there is nothing to say.
    const QString& Problem() const { return fProblem; }
    bool Loaded() const { return fLoaded; }

    // A tile's picture and words, once decoded; null until then (and
    // again once dropped for others). Asking for the data of a tile's
    // picture, as the view does, decodes it.
    const decoded_tile* Tile(size_t row) const;
    void RequestTile(size_t row) const;
    // Loaded and no tile asked for is still on its way.
    bool Settled() const { return fLoaded && fQueuedCount == 0; }

    // Decodes `row` whole for the large view, dropping the one before;
    // LargeReady follows.
    void RequestLarge(size_t row);
    // The sprite shown large, once it arrived (row -1 until then).
    const decoded_large& Large() const { return fLarge; }
    int LargeRow() const { return fLargeRow; }
    // What the large view's part of the budget has left now, for a one-off
    // decoding of the sprite it shows.
    uint64 LargeRoomLeft() const
    {
        return fLargeBudget->Limit() - std::min(fLargeBudget->Limit(), fLargeBudget->Taken());
    }
    // The most the decodings and the large view ever took at once.
    uint64 PeakDecodingBytes() const { return fTileBudget->Peak() + fLargeBudget->Peak(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Tiles are dragged among themselves to reorder them: the drop is told
    // by MoveWanted, for the window to change the file. Their names are
    // editable, renamed through the window.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    // Only this sheet's own tiles, moved.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

  signals:
    void Progress(qint64 done, qint64 total); // bytes walked
    void Listed();                            // the list of sprites is known
    void Failed(const QString& why);          // no sprite to show
    void LargeReady(int row);
    // Tiles `rows` dropped before row `to` (the count for the end).
    void MoveWanted(const std::vector<int>& rows, int to);

  private:
    // A sprite as the list keeps it: where it lies and its name.
    struct row_entry {
        uint64 offset;
        uint32 size;
        uint8 name_length;
        char name[SPRITE_NAME_SIZE];
    };
    struct listing {
        std::vector<row_entry> rows;
        QString problem;
    };
    void Finished(std::shared_ptr<const SpriteSource> source, std::shared_ptr<listing> list,
                  const QString& error);
    void Arrived(const std::vector<std::pair<size_t, decoded_tile>>& batch);
    void Restart();
    void LargeArrived(size_t row, quint64 serial, decoded_large large);

    const AddOn& fTranslator;
    const sheet_budget fLimits;
    // What this sheet's dragged tiles carry, to know them by.
    const QByteArray fMark;
    QString fPath;
    std::string fFileName;
    std::shared_ptr<const SpriteSource> fSource;
    std::vector<row_entry> fRows;
    bool fLoaded = false;
    QString fProblem;
    // What the tiles' decodings in flight take, and the large view.
    std::shared_ptr<MemoryBudget> fTileBudget, fLargeBudget;
    // Tiles decoded, the least lately asked for dropped first.
    mutable QCache<size_t, decoded_tile> fTiles;
    // Rows asked for and not yet arrived, and how many.
    mutable std::vector<bool> fQueued;
    mutable size_t fQueuedCount = 0;
    // The tiles asked for and not yet taken up, shared with the threads
    // that decode them.
    struct tile_work {
        size_t row = 0;
        sprite_entry sprite;
        std::string label;
    };
    struct tile_queue {
        std::mutex lock;
        std::vector<tile_work> work;
        int workers = 0;
    };
    std::shared_ptr<tile_queue> fTileQueue = std::make_shared<tile_queue>();
    decoded_large fLarge;
    int fLargeRow = -1;
    // The latest asked for, shared with the large view's thread, which
    // skips those chosen over before it reached them.
    std::shared_ptr<std::atomic<quint64>> fLargeSerial = std::make_shared<std::atomic<quint64>>(0);
    // Shared with the work in flight, which stops when it is set.
    std::shared_ptr<std::atomic<bool>> fCancelled = std::make_shared<std::atomic<bool>>(false);
    // The sheet's own threads, so that it can wait for its work alone; the
    // large view has one of its own, never behind the tiles.
    mutable QThreadPool fPool;
    QThreadPool fLargePool;
};

#endif
