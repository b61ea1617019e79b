// SPDX-License-Identifier: MIT
// What a sprite is, as Paint's sprite information tells it: name, size,
// depth and colours, mode, the pixels' shape, mask, palette (with its
// colours as swatches) and where the sprite lies in its file.
#ifndef HOST_VIEWER_INFO_PANEL_H
#define HOST_VIEWER_INFO_PANEL_H

#include <QMap>
#include <QWidget>

#include "sprite_file.h"
#include "sprite_info.h"

class QLabel;
class QFormLayout;

class InfoPanel : public QWidget {
    Q_OBJECT

  public:
    // The fields, in the order shown.
    enum Field { Name, Size, Depth, Mode, Pixels, Mask, Palette, Place, Problem };

    explicit InfoPanel(QWidget* parent = nullptr);

    // Tells of `entry`; `info` null when its header could not be read,
    // `refusal` why the add-on refused it (empty when it did not).
    void Show(const sprite_entry& entry, const sprite_info* info, const QString& refusal);
    void Clear();
    // What a field says, empty when it is hidden.
    QString Text(Field field) const;
    // The colours the swatches show.
    const std::vector<rgb_triple>& Swatches() const;

  private:
    void Set(Field field, const QString& text);

    QFormLayout* fForm = nullptr;
    QMap<Field, QLabel*> fValues;
    class PaletteSwatches* fSwatches = nullptr;
};

// The texts of the panel, apart from the widgets, one function a field.
// `colour_bits`, when given, the bits a pixel's colour takes (12 for
// 4:4:4:4, 16 for 5:6:5); else those of the depth's only layout.
QString depth_text(int32 bpp, uint32 colour_bits = 0);
QString mode_text(const sprite_info& info);
QString pixels_text(const sprite_info& info);
QString mask_text(mask_kind mask);
QString palette_text(const sprite_info& info);

#endif
