// SPDX-License-Identifier: MIT
// A Qt image-format plugin: RISC OS sprite files in every Qt and KDE
// application, read by the Mirvane add-on as the platform's Translation
// Kit would call it, and written as sprite files. It lives inside other programs, so it never prints,
// exits or touches the environment.
#ifndef HOST_QT_PLUGIN_H
#define HOST_QT_PLUGIN_H

#include <QImageIOHandler>
#include <QImageIOPlugin>

class SpriteHandler : public QImageIOHandler {
  public:
    bool canRead() const override;
    bool read(QImage* image) override;
    // Writes the image as a file of one sprite, named by the text "Name"
    // (the writer's or the image's) or else after the file it goes to, in
    // the smallest form that holds it exactly or the one its sub-type
    // names ("4bpp", "mode12", ...): a depth too small for its colours
    // takes their nearest in the depth's default palette, an unknown
    // sub-type the smallest exact form and a name RISC OS cannot hold the
    // nearest it can, said as the text "Warning". Only a picture the
    // format or the memory allowed cannot hold is refused.
    bool write(const QImage& image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;

    // Whether the device's next bytes start a sprite the add-on accepts;
    // the bytes are peeked at, not taken.
    static bool CanRead(QIODevice* device);

  private:
    // Why the last read or write failed, in the words every host gives.
    // Qt's reader fixes its own errorString(), so the words are the
    // image's text "Error" (QImageReader::text("Error")), kept until the
    // next read or write; a failed write tells the device's errorString()
    // too.
    QString fError;
    // What the last write did in place of what was asked: the text
    // "Warning" of the handler's Description.
    QString fWarning;
    QByteArray fSubType;
    // The texts the writer was given (QImageWriter::setText).
    QString fDescription;
};

class SpritePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "riscos-sprite.json")

  public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

#endif
