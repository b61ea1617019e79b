// SPDX-License-Identifier: MIT
// Arbitrary bytes through the Qt image-format plugin, loaded by name as Qt
// loads it: from a buffer, and from a device that gives a few bytes or one
// byte at a time, every way must read the same image or none. Whether it
// can read is asked of the buffer, where the bytes can be looked at.
#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QPluginLoader>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QImageIOPlugin* plugin = nullptr;

// A pipe-like device: reads give at most `fPiece` bytes.
class Trickle : public QIODevice {
  public:
    Trickle(const QByteArray& data, qint64 piece) : fData(data), fPiece(piece) {}
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* into, qint64 most) override
    {
        const qint64 n = std::min({most, fPiece, qint64(fData.size()) - fAt});
        if (n <= 0) return fAt >= fData.size() ? -1 : 0;
        std::memcpy(into, fData.constData() + fAt, size_t(n));
        fAt += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray fData;
    qint64 fPiece;
    qint64 fAt = 0;
};

// As QImageReader reads with the format named.
QImage read_from(QIODevice* device)
{
    device->open(QIODevice::ReadOnly);
    QImageIOHandler* handler = plugin->create(device, QByteArray("spr"));
    QImage image;
    if (!handler->read(&image)) image = QImage();
    delete handler;
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QPluginLoader loader(MIRVANE_QT_PLUGIN_PATH);
    plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", MIRVANE_QT_PLUGIN_PATH,
                     qPrintable(loader.errorString()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const bool can = plugin->capabilities(&buffer, QByteArray()) & QImageIOPlugin::CanRead;
    QImageIOHandler* handler = plugin->create(&buffer, QByteArray());
    if (handler->canRead() != can || buffer.pos() != 0) std::abort();
    delete handler;
    buffer.close();
    const QImage whole = read_from(&buffer);
    for (const qint64 piece : {qint64(61), qint64(1)}) {
        Trickle trickle(bytes, piece);
        if (read_from(&trickle) != whole) {
            std::fprintf(stderr, "a feed of %lld bytes disagrees with the whole\n",
                         static_cast<long long>(piece));
            std::abort();
        }
    }
    return 0;
}
