// SPDX-License-Identifier: MIT
#include "qt_plugin.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <DataIO.h>
#include <SpriteType.h>

#include "decode.h"
#include "device_reader.h"
#include "loaded_addon.h"
#include "rgba_image.h"
#include "sprite_gathering.h"
#include "sprite_saving.h"

namespace {

const char image_name[] = MIRVANE_SPRITE_TYPE_NAME;

// Qt's writer chooses a form only by its sub-type and the image's dots
// per metre: refusals of a form speak of those.
const form_terms qt_terms = {"a \"modeN\" sub-type or the image's dots per metre", "an alpha mask",
                             "a sub-type of a greater depth", "an \"Nbpp\" sub-type", "a \"modeN\" sub-type"};

// The forms a writer may ask for by sub-type: a depth, or an old screen
// mode for programs that must run on RISC OS 3.1.
const char* const sub_types[] = {"1bpp",  "2bpp",   "4bpp",   "8bpp",  "16bpp",
                                 "32bpp", "mode12", "mode20", "mode28"};

// The form a sub-type names: "Nbpp" a depth, "modeN" a screen mode with
// one; the empty one the smallest exact form.
bool form_of_sub_type(const QByteArray& sub_type, sprite_form* form)
{
    if (sub_type.isEmpty()) return true;
    bool known = false;
    if (sub_type.endsWith("bpp"))
        known = set_form_option("depth", sub_type.chopped(3).toStdString(), form).what == outcome::ok;
    else if (sub_type.startsWith("mode"))
        known = set_form_option("mode", sub_type.mid(4).toStdString(), form).what == outcome::ok;
    return known && form_problem(*form).empty();
}

// The sprite's name a writer asked for: the text "Name" given to the
// writer (QImageWriter::setText, which reaches the handler as its
// Description, "Key: text" pairs parted by blank lines) or else to the
// image (QImage::setText); empty when neither names it.
QString asked_name(const QString& description, const QImage& image)
{
    for (const QString& pair : description.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const int colon = pair.indexOf(':');
        if (colon > 0 && pair.left(colon).trimmed().compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            return pair.mid(colon + 1).trimmed();
    }
    return image.text(QStringLiteral("Name")).trimmed();
}

// A file's name without its folder and the ending that says what it
// holds: a sprite file's (",ff9", ".spr"), else what follows the last dot
// and any RISC OS file type (",xxx").
QString file_base_name(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    for (const char* ending : sprite_endings)
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return name.chopped(int(std::strlen(ending)));
    return QFileInfo(path).completeBaseName().section(',', 0, 0);
}

const LoadedAddOn& the_addon()
{
    return loaded_addon(MIRVANE_MODULE_TO_ADDON);
}

// A device's errorString() set from outside it: Qt keeps no other place
// where a writer's caller can find why a write failed.
struct DeviceText : QIODevice {
    static void Set(QIODevice* device, const QString& text)
    {
        (device->*(&DeviceText::setErrorString))(text);
    }
};

} // namespace

bool SpriteHandler::CanRead(QIODevice* device)
{
    if (device == nullptr || !device->isReadable()) return false;
    const LoadedAddOn& loaded = the_addon();
    if (!loaded.ok) return false;
    const QByteArray head = device->peek(qint64(identify_bytes));
    BMemoryIO stream(head.constData(), size_t(head.size()));
    sprite_extent extent;
    return sprite_extent_of(loaded.addon, stream, image_name, &extent).what == outcome::ok;
}

bool SpriteHandler::canRead() const
{
    if (!CanRead(device())) return false;
    setFormat(sprite_words[0]);
    return true;
}

bool SpriteHandler::read(QImage* image)
{
    fError.clear();
    fWarning.clear();
    const LoadedAddOn& loaded = the_addon();
    if (!loaded.ok) {
        fError = QString::fromStdString(loaded.error);
        return false;
    }
    if (device() == nullptr) return false;
    const auto failed = [this](const result& r) {
        fError = QString::fromStdString(r.message);
        return false;
    };
    SpriteGathering gathering(loaded.addon, in_process_memory_budget, image_name);
    QIODevice* from = device();
    QImage out;
    if (!from->isSequential()) {
        // The sprite is read where it lies, the header judged from its
        // first bytes; the device is left after the sprite, as a read of
        // its bytes would leave it.
        const qint64 start = from->pos();
        const QByteArray head = from->peek(qint64(identify_bytes));
        result r = gathering.JudgeHead(head.constData(), size_t(head.size()));
        const uint64 held = uint64(std::max<qint64>(from->size() - start, 0));
        if (r.what == outcome::ok) {
            r = gathering.Translate(image_rows(&out), qt_device_reader(from), uint64(start), held);
            from->seek(start + qint64(std::min(gathering.LiesIn(), held)));
        }
        if (r.what != outcome::ok) return failed(r);
        *image = out;
        return true;
    }
    // Only the first sprite's bytes are taken, and no more than its header
    // of a sprite too large to decode. Reads go on until the sprite is in,
    // as a pipe-like device gives a few bytes at a time.
    if (const result r = gather_sprite(&gathering,
                                       [from](void* into, size_t most) {
                                           // A device that fails ends the data, as Qt's own readers take it.
                                           return std::max<long>(
                                               0, long(from->read(static_cast<char*>(into), qint64(most))));
                                       });
        r.what != outcome::ok)
        return failed(r);
    if (const result r = gathering.Translate(image_rows(&out)); r.what != outcome::ok) return failed(r);
    *image = out;
    return true;
}

bool SpriteHandler::write(const QImage& image)
{
    fError.clear();
    fWarning.clear();
    QIODevice* to = device();
    const auto refuse = [this, to](const QString& why) {
        fError = why;
        if (to != nullptr) DeviceText::Set(to, fError);
        return false;
    };
    // Qt's own words for what its writer checks before it asks a handler.
    if (to == nullptr || !to->isWritable()) return refuse(QStringLiteral("Device not writable"));
    if (image.isNull()) return refuse(QStringLiteral("Image is empty"));
    // Qt has emptied the file by now: what can be written is, in the
    // form and name asked for where they can be, else in the nearest, and
    // the image's text "Warning" says so.
    std::vector<std::string> warnings;
    sprite_form form;
    if (!form_of_sub_type(fSubType, &form)) {
        form = {};
        warnings.push_back("no sub-type \"" + fSubType.toStdString() +
                           "\" (QImageWriter::supportedSubTypes() lists them); written in the smallest form "
                           "that holds the picture");
    }
    // The name asked for, else the file's own, as RISC OS names a sprite
    // after its file.
    std::string name = "sprite";
    if (const QString asked = asked_name(fDescription, image); !asked.isEmpty()) {
        if (const result r = sprite_name_of_text(asked.toStdString(), &name); r.what != outcome::ok) {
            name = sprite_name_from(asked.toStdString());
            warnings.push_back("the text Name: " + r.message + "; the sprite is named " + name);
        }
    } else if (const auto* file = qobject_cast<const QFileDevice*>(to);
               file != nullptr && !file->fileName().isEmpty()) {
        name = sprite_name_from(file_base_name(file->fileName()).toStdString());
    }
    const auto to_device = [to](const void* bytes, size_t size) {
        return to->write(static_cast<const char*>(bytes), qint64(size)) == qint64(size);
    };
    picture_rows rows = image_picture_rows(image);
    std::string nearest;
    const result r = save_sprite_file(rows, form, name, in_process_memory_budget, image_name, qt_terms,
                                      to_device, &nearest);
    if (r.what == outcome::write_failed)
        return refuse(QLatin1String(image_name) + QLatin1String(": ") + to->errorString());
    if (r.what != outcome::ok) return refuse(QString::fromStdString(r.message));
    if (!nearest.empty()) warnings.push_back(nearest);
    std::string said;
    for (const std::string& w : warnings) said += (said.empty() ? "" : "; ") + w;
    fWarning = QString::fromStdString(said);
    return true;
}

bool SpriteHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == Description || option == SubType || option == SupportedSubTypes;
}

void SpriteHandler::setOption(ImageOption option, const QVariant& value)
{
    if (option == SubType) fSubType = value.toByteArray();
    if (option == Description) fDescription = value.toString();
}

QVariant SpriteHandler::option(ImageOption option) const
{
    if (option == Description) {
        QString text;
        if (!fError.isEmpty()) text = QStringLiteral("Error: ") + fError;
        if (!fWarning.isEmpty()) text = QStringLiteral("Warning: ") + fWarning;
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (option == SubType) return fSubType;
    if (option == SupportedSubTypes) {
        QList<QByteArray> all;
        for (const char* t : sub_types) all.append(t);
        return QVariant::fromValue(all);
    }
    if (option != Size || device() == nullptr) return QVariant();
    const LoadedAddOn& loaded = the_addon();
    if (!loaded.ok) return QVariant();
    const QByteArray head = device()->peek(qint64(identify_bytes));
    BMemoryIO stream(head.constData(), size_t(head.size()));
    sprite_extent extent;
    if (sprite_extent_of(loaded.addon, stream, image_name, &extent).what != outcome::ok) return QVariant();
    return QSize(int(extent.width), int(extent.height));
}

SpritePlugin::Capabilities SpritePlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (is_sprite_word(format.constData())) return CanRead | CanWrite;
    // Qt's writer takes what follows a file name's last dot as the format
    // it asks for: "b,ff9" of "a.b,ff9". A name with no dot, "x,ff9", it
    // asks no plugin about.
    for (const char* ending : sprite_endings)
        if (format.toLower().endsWith(ending)) return CanWrite;
    if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
    return SpriteHandler::CanRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* SpritePlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new SpriteHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray(sprite_words[0]) : format);
    return handler;
}
