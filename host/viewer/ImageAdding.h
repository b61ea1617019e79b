// SPDX-License-Identifier: MIT
// Images made into sprites for the window, off the interface thread: a
// PNG judged from its header and decoded a row at a time, another image
// judged from the size its reader states before it is decoded, each
// within the window's memory budget. The sprites come back together, or
// the first failure, for the window to change its file at once.
#ifndef HOST_VIEWER_IMAGE_ADDING_H
#define HOST_VIEWER_IMAGE_ADDING_H

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <SupportDefs.h>

#include "sprite_maker.h"

class QMimeData;

// An image to add: a file, an image's bytes as they came (a clipboard's
// or a drop's), or an image already decoded, the first of them given.
struct image_to_add {
    std::string name;  // the sprite's, as sprite_name_from makes it
    std::string label; // what failures name
    std::string path;
    QByteArray bytes;
    QImage image;
};

// The image a clipboard or a drop carries, named `name`: its bytes as a
// PNG or another format Qt reads, so that it is judged before it is
// decoded, else the image Qt holds for it; false when it carries none.
bool image_of_mime(const QMimeData& data, const std::string& name, image_to_add* out);

// The name a picture carried by a clipboard or a drop gives its sprite,
// as sprite_name_from makes it: from the file name of the first address
// it carries (a file, or the web page's image a browser copies), empty
// when it carries none.
std::string picture_name_of(const QMimeData& data);

struct added_sprite {
    std::string name;
    std::vector<unsigned char> bytes; // from its next_offset on
};

class ImageAdding : public QObject {
    Q_OBJECT

  public:
    // Makes `images` into sprites in `form` (the default: the smallest
    // that holds each exactly; one of a file's, see common_form: its
    // pixels one for one, and RISC OS's default colours, dithered, where
    // the form's depth cannot hold its own), within `budget` bytes each.
    // `gate`, when given, is called on the worker before each image is
    // read, and holds it there until it returns: for tests that hold the
    // work still.
    ImageAdding(std::vector<image_to_add> images, const sprite_form& form, uint64 budget,
                std::function<void()> gate = {}, QObject* parent = nullptr);
    // Stops at the next row, and waits for the worker.
    ~ImageAdding() override;

    void Start();
    void Cancel();

    size_t Count() const { return fImages.size(); }
    bool Done() const { return fDone; }
    // Once done: why the images could not all be made (the first that
    // could not), else the sprites in order.
    const QString& Problem() const { return fProblem; }
    std::vector<added_sprite>& Sprites() { return fSprites; }

  signals:
    void Finished();

  private:
    void Run();

    const std::vector<image_to_add> fImages;
    const sprite_form fForm;
    const uint64 fBudget;
    const std::function<void()> fGate;
    std::thread fThread;
    std::atomic<bool> fCancelled{false};

    // The interface thread's, from what the worker posts.
    bool fDone = false;
    QString fProblem;
    std::vector<added_sprite> fSprites;
};

#endif
