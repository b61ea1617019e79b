// SPDX-License-Identifier: MIT
#include "ImageAdding.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "PlainText.h"
#include "common_form.h"
#include "decode.h"
#include "png_picture.h"
#include "rgba_image.h"
#include "sprite_maker.h"
#include "sprite_saving.h"
#include "whole_file.h"

namespace {

const char png_type[] = "image/png";

// The rows stop, failing, once the work is cancelled.
void stop_when(const std::atomic<bool>& cancelled, picture_rows* rows)
{
    rows->next = [&cancelled, next = rows->next](const uint8** row) {
        if (cancelled) return fail(outcome::unreadable, "the image", "stopped");
        return next(row);
    };
}

// The sprite of `rows` in `form`, counting `held` bytes the caller keeps
// for it. A form of the file's own takes the picture's pixels as the
// sprite's, one for one, and where it has more colours than the form's
// depth holds, RISC OS's default colours of that depth, dithered.
result sprite_of_rows(picture_rows& rows, const image_to_add& in, const sprite_form& form, uint64 budget,
                      uint64 held, const std::atomic<bool>& cancelled, std::vector<unsigned char>* out)
{
    stop_when(cancelled, &rows);
    making_budget allowed;
    allowed.most = budget;
    allowed.held = held;
    // The sprite, and its place in the file the window shows.
    allowed.copies = 2;
    const bool matching = form.mode >= 0 || form.depth != 0;
    if (matching) {
        form_density(form, &rows.about.x_density, &rows.about.y_density);
        rows.about.per_inch = true;
    }
    result r = make_sprite_bytes(rows, form, in.name, in.label, allowed, 0, out, nullptr);
    if (!matching || r.what != outcome::unsupported || form.palette != palette_choice::own ||
        least_depth_of(form) > 8)
        return r;
    sprite_form nearest = form;
    nearest.palette = palette_choice::standard;
    nearest.dither = true;
    return make_sprite_bytes(rows, nearest, in.name, in.label, allowed, 0, out, nullptr);
}

result make_added(const image_to_add& in, const sprite_form& form, uint64 budget,
                  const std::atomic<bool>& cancelled, std::vector<unsigned char>* out)
{
    if (!in.image.isNull() && in.path.empty() && in.bytes.isEmpty()) {
        picture_rows rows = image_picture_rows(in.image);
        return sprite_of_rows(rows, in, form, budget, 0, cancelled, out);
    }
    QByteArray encoded = in.bytes;
    std::vector<unsigned char> file;
    if (!in.path.empty()) {
        // A file larger than all the memory allowed is not read, nor what
        // is no regular file (a pipe would be waited on).
        if (result r = read_whole_file(in.path, budget, &file); r.what != outcome::ok)
            return named(r, in.label);
        encoded = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), int(file.size()));
    }
    const auto* data = reinterpret_cast<const unsigned char*>(encoded.constData());
    const size_t size = size_t(encoded.size());
    if (is_png(data, size)) {
        picture_rows rows;
        if (result r = read_png_rows(data, size, in.label, &rows); r.what != outcome::ok) return r;
        return sprite_of_rows(rows, in, form, budget, size, cancelled, out);
    }
    // Another format, as Qt reads it: judged from the size its header
    // states, where it states one, before it is decoded.
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize stated = reader.size();
    if (stated.isValid()) {
        sprite_extent extent;
        extent.width = uint32(stated.width());
        extent.height = uint32(stated.height());
        const uint64 image = uint64(stated.width()) * uint64(stated.height()) * 4;
        if (result r = within_budget(extent, image + size, budget, in.label); r.what != outcome::ok) return r;
    }
    const QImage image = reader.read();
    if (image.isNull()) return fail(outcome::unreadable, in.label, "not an image that can be read");
    picture_rows rows = image_picture_rows(image);
    return sprite_of_rows(rows, in, form, budget, uint64(image.sizeInBytes()) + size, cancelled, out);
}

} // namespace

bool image_of_mime(const QMimeData& data, const std::string& name, image_to_add* out)
{
    out->name = out->label = name;
    // The bytes as they came, a PNG first: judged before they are decoded.
    QStringList types = data.formats().filter(QStringLiteral("image/"));
    if (types.contains(png_type)) types.prepend(png_type);
    for (const QString& type : types) {
        if (!QImageReader::supportedMimeTypes().contains(type.toLatin1())) continue;
        out->bytes = data.data(type);
        if (!out->bytes.isEmpty()) return true;
    }
    if (!data.hasImage()) return false;
    out->image = qvariant_cast<QImage>(data.imageData());
    return !out->image.isNull();
}

std::string picture_name_of(const QMimeData& data)
{
    QList<QUrl> urls = data.urls();
    // A browser's copied image names its address in the markup it carries.
    static const QRegularExpression source(QStringLiteral("<img[^>]*\\ssrc\\s*=\\s*[\"']([^\"']+)[\"']"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch found = source.match(data.html()); found.hasMatch())
        urls << QUrl(found.captured(1));
    for (const QUrl& url : urls) {
        // Addresses of files alone: a data: address names no file.
        if (!url.isLocalFile() && url.scheme() != "http" && url.scheme() != "https" && url.scheme() != "ftp")
            continue;
        const QString base = QFileInfo(url.fileName()).completeBaseName();
        if (!base.isEmpty()) return sprite_name_from(base.toStdString());
    }
    return {};
}

ImageAdding::ImageAdding(std::vector<image_to_add> images, const sprite_form& form, uint64 budget,
                         std::function<void()> gate, QObject* parent)
    : QObject(parent), fImages(std::move(images)), fForm(form), fBudget(budget), fGate(std::move(gate))
{
}

ImageAdding::~ImageAdding()
{
    Cancel();
    if (fThread.joinable()) fThread.join();
}

void ImageAdding::Start()
{
    if (!fThread.joinable()) fThread = std::thread([this] { Run(); });
}

void ImageAdding::Cancel()
{
    fCancelled = true;
}

void ImageAdding::Run()
{
    std::vector<added_sprite> made;
    QString problem;
    for (const image_to_add& in : fImages) {
        if (fGate) fGate();
        if (fCancelled) break;
        added_sprite sprite{in.name, {}};
        const result r = make_added(in, fForm, fBudget, fCancelled, &sprite.bytes);
        if (r.what != outcome::ok) {
            problem = message_of(r);
            break;
        }
        made.push_back(std::move(sprite));
    }
    QMetaObject::invokeMethod(
        this,
        [this, made = std::move(made), problem]() mutable {
            fSprites = std::move(made);
            fProblem = problem;
            fDone = true;
            emit Finished();
        },
        Qt::QueuedConnection);
}
