// SPDX-License-Identifier: MIT
#include "SpriteSheet.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QThreadPool>

#include <algorithm>

#include <DataIO.h>

#include "rgba_image.h"

namespace {

constexpr qint64 read_chunk = qint64(1) << 20;
// Sprites decoded by one task: enough to make a task worth its cost, few
// enough that tiles arrive steadily.
constexpr size_t batch_size = 32;
// What a dragged tile carries: its rows in this sheet.
const char rows_type[] = "application/x-mirvane-sprite-rows";

QString text_of(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

QString plain_tooltip(const QString& text)
{
    return "<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>";
}

SpriteSheet::SpriteSheet(const AddOn& translator, QObject* parent)
    : QAbstractListModel(parent), fTranslator(translator)
{
    // Keep a core for the interface.
    fPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

SpriteSheet::~SpriteSheet()
{
    Cancel();
    // The work in flight posts to this sheet: it must end first.
    fPool.waitForDone();
}

void SpriteSheet::Cancel()
{
    fCancelled->store(true);
}

void SpriteSheet::Open(const QString& path)
{
    fPath = path;
    const auto cancelled = fCancelled;
    fPool.start([this, path, cancelled] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            const QString why = path + ": " + file.errorString();
            QMetaObject::invokeMethod(
                this, [this, why] { Listed(nullptr, why); }, Qt::QueuedConnection);
            return;
        }
        auto data = std::make_shared<std::vector<unsigned char>>();
        const qint64 total = file.size();
        try {
            data->reserve(size_t(std::max<qint64>(0, total)));
            std::vector<unsigned char> chunk(static_cast<size_t>(read_chunk));
            for (;;) {
                if (cancelled->load()) return;
                const qint64 n = file.read(reinterpret_cast<char*>(chunk.data()), read_chunk);
                if (n < 0) {
                    const QString why = path + ": read error: " + file.errorString();
                    QMetaObject::invokeMethod(
                        this, [this, why] { Listed(nullptr, why); }, Qt::QueuedConnection);
                    return;
                }
                if (n == 0) break;
                data->insert(data->end(), chunk.begin(), chunk.begin() + n);
                const qint64 done = qint64(data->size());
                QMetaObject::invokeMethod(
                    this, [this, done, total] { emit Progress(done, total); }, Qt::QueuedConnection);
            }
        } catch (const std::bad_alloc&) {
            const QString why = text_of(fail(outcome::no_memory, path.toStdString()).message);
            QMetaObject::invokeMethod(
                this, [this, why] { Listed(nullptr, why); }, Qt::QueuedConnection);
            return;
        }
        std::shared_ptr<const std::vector<unsigned char>> read = std::move(data);
        QMetaObject::invokeMethod(
            this, [this, read] { Listed(read, {}); }, Qt::QueuedConnection);
    });
}

void SpriteSheet::Restart()
{
    // The work in flight holds the old flag and stops; what it already
    // posted is dropped on arrival.
    fCancelled->store(true);
    fCancelled = std::make_shared<std::atomic<bool>>(false);
    fDecoded = 0;
    fLoaded = false;
    fProblem.clear();
}

void SpriteSheet::Show(std::shared_ptr<const std::vector<unsigned char>> data, const QString& path)
{
    Restart();
    fPath = path;
    if (list_sprites(data->data(), data->size()).sprites.empty()) {
        fData = std::move(data);
        beginResetModel();
        fSprites.clear();
        fLoaded = true;
        endResetModel();
        emit Loaded();
        emit AllDone();
        return;
    }
    Listed(std::move(data), {});
}

void SpriteSheet::Listed(std::shared_ptr<const std::vector<unsigned char>> data, const QString& error)
{
    if (data == nullptr) {
        fProblem = error;
        emit Failed(error);
        return;
    }
    fData = std::move(data);
    const sprite_list list = list_sprites(fData->data(), fData->size());
    // A file whose list ends early still shows the sprites before the break.
    if (list.sprites.empty()) {
        fProblem = QFileInfo(fPath).fileName() + ": not a sprite file" +
                   (list.error.empty() ? QString(" (it holds no sprite)") : ": " + text_of(list.error));
        emit Failed(fProblem);
        return;
    }
    if (!list.error.empty()) fProblem = QFileInfo(fPath).fileName() + ": " + text_of(list.error);
    beginResetModel();
    fSprites.clear();
    fSprites.reserve(list.sprites.size());
    for (const sprite_entry& entry : list.sprites) fSprites.push_back({entry, false, {}, {}, {}, {}});
    fLoaded = true;
    endResetModel();
    emit Loaded();
    DecodeAll();
}

void SpriteSheet::DecodeAll()
{
    const auto data = fData;
    const auto cancelled = fCancelled;
    const AddOn* translator = &fTranslator;
    const std::string name = QFileInfo(fPath).fileName().toStdString();
    for (size_t first = 0; first < fSprites.size(); first += batch_size) {
        std::vector<std::pair<size_t, sprite_entry>> work;
        for (size_t row = first; row < std::min(fSprites.size(), first + batch_size); ++row)
            work.emplace_back(row, fSprites[row].entry);
        fPool.start([this, data, cancelled, translator, name, work] {
            std::vector<decoded_sprite> batch;
            for (const auto& [row, entry] : work) {
                if (cancelled->load()) return;
                const std::vector<unsigned char> one = one_sprite_file(data->data(), entry);
                BMemoryIO stream(one.data(), one.size());
                rgba_bitmap rgba;
                decoded_sprite d{row, {}, {}, {}, {}};
                const std::string label =
                    name + "[" + std::to_string(entry.index) + "] " + printable_name(entry.name);
                const result r =
                    decode_to_rgba(*translator, stream, label, &rgba, in_process_memory_budget, &d.extent);
                if (r.what == outcome::ok) d.image = image_of(rgba);
                const result shown =
                    r.what == outcome::ok && d.image.isNull() ? fail(outcome::no_memory, label) : r;
                d.refusal = text_of(shown.message);
                d.brief = text_of(shown.brief);
                batch.push_back(std::move(d));
            }
            QMetaObject::invokeMethod(
                this,
                [this, batch, cancelled] {
                    if (!cancelled->load()) Arrived(batch);
                },
                Qt::QueuedConnection);
        });
    }
}

void SpriteSheet::Arrived(const std::vector<decoded_sprite>& batch)
{
    if (batch.empty()) return;
    for (const decoded_sprite& d : batch) {
        sheet_sprite& s = fSprites[d.row];
        s.decoded = true;
        s.image = d.image;
        s.extent = d.extent;
        s.refusal = d.refusal;
        s.brief = d.brief;
        ++fDecoded;
    }
    emit dataChanged(index(int(batch.front().row)), index(int(batch.back().row)));
    if (fDecoded == fSprites.size()) emit AllDone();
}

int SpriteSheet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fSprites.size());
}

QVariant SpriteSheet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= fSprites.size()) return {};
    const sheet_sprite& s = fSprites[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(printable_name(s.entry.name));
    case Qt::ToolTipRole:
        // Qt takes a tooltip that looks like markup as markup: escaped,
        // it shows as written.
        return plain_tooltip(s.refusal.isEmpty() ? QString::fromStdString(printable_name(s.entry.name))
                                                 : s.refusal);
    case ImageRole:
        return s.image;
    case RefusalRole:
        return s.refusal;
    case BriefRole:
        return s.brief.isEmpty() ? s.refusal : s.brief;
    case SizeRole:
        return s.decoded && s.refusal.isEmpty() ? QSize(int(s.extent.width), int(s.extent.height)) : QSize();
    case DepthRole:
        return s.decoded && s.refusal.isEmpty() ? int(s.extent.bpp) : 0;
    case ShapeRole:
        return QSize(int(s.extent.shape.x_factor), int(s.extent.shape.y_factor));
    default:
        return {};
    }
}

Qt::ItemFlags SpriteSheet::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base | Qt::ItemIsDropEnabled;
}

QStringList SpriteSheet::mimeTypes() const
{
    return {rows_type};
}

QMimeData* SpriteSheet::mimeData(const QModelIndexList& indexes) const
{
    QByteArray rows;
    QDataStream out(&rows, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes)
        if (index.isValid()) out << qint32(index.row());
    auto* data = new QMimeData;
    data->setData(rows_type, rows);
    return data;
}

Qt::DropActions SpriteSheet::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool SpriteSheet::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                               const QModelIndex& parent)
{
    if (action != Qt::MoveAction || data == nullptr || !data->hasFormat(rows_type)) return false;
    // Dropped on a tile: before it; on no tile: at the end.
    const int to = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    QDataStream in(data->data(rows_type));
    std::vector<int> rows;
    while (!in.atEnd()) {
        qint32 r = 0;
        in >> r;
        if (r >= 0 && r < rowCount()) rows.push_back(int(r));
    }
    if (rows.empty()) return false;
    // After the drag has ended: the view still holds its rows meanwhile.
    QMetaObject::invokeMethod(
        this, [this, rows, to] { emit MoveWanted(rows, to); }, Qt::QueuedConnection);
    return true;
}
