// SPDX-License-Identifier: MIT
#include "InfoPanel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "SpriteTypes.h"

// The palette's colours in rows of 16, as Paint's colour window lays
// them out.
class PaletteSwatches : public QWidget {
  public:
    // Cells stand 12 pixels apart, and the one-pixel outline of a 12-pixel rectangle reaches one
    // pixel further, so neighbours share a line and the whole takes one pixel more: 17 colours
    // make 2 rows, 25 pixels high and 193 wide.
    static constexpr int across = 16, side = 12;

    void Set(std::vector<rgb_triple> colours)
    {
        fColours = std::move(colours);
        // Sizes and visibility only as they change: each change lays out
        // the window again.
        const int height = fColours.empty() ? 0 : int((fColours.size() + across - 1) / across) * side + 1;
        // setFixedHeight sets the maximum height too, so that tells the height last set.
        if (height != maximumHeight()) setFixedHeight(height);
        // True on a mismatch: in sight with no colours, or hidden with some.
        if (isVisibleTo(parentWidget()) == fColours.empty()) setVisible(!fColours.empty());
        update();
    }
    const std::vector<rgb_triple>& Colours() const { return fColours; }
    QSize sizeHint() const override { return QSize(across * side + 1, height()); }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        for (size_t k = 0; k < fColours.size(); ++k) {
            // Row by row from the top left: colour 17 is in column 1 of row 1, at 12, 12.
            const QRect r(int(k % across) * side, int(k / across) * side, side, side);
            painter.setBrush(QColor(fColours[k].red, fColours[k].green, fColours[k].blue));
            painter.drawRect(r);
        }
    }

  private:
    std::vector<rgb_triple> fColours;
};

namespace {

QString number(qint64 n)
{
    return QLocale().toString(n);
}

QString ratio_text(double d)
{
    // Four significant digits without trailing zeros: 90 gives "90", 22.5 gives "22.5".
    return QString::number(d, 'g', 4);
}

} // namespace

QString depth_text(int32 bpp, uint32 colour_bits)
{
    if (bpp <= 0) return QObject::tr("none (the mode has no depth)");
    QString colours;
    // 0, 15 and 24 colour bits leave the choice to the depth; another count goes to case 0 and is
    // told exactly. At 16 bits a pixel, 12 colour bits give 4,096 colours and 16 give 65,536,
    // while 0 or 15 give "32 thousand". No depth of 0 gets here, so case 0 is free for this.
    switch (colour_bits != 0 && colour_bits != 15 && colour_bits != 24 ? 0 : bpp) {
    case 0:
        colours = QObject::tr("%1 colours").arg(number(qint64(1) << colour_bits));
        break;
    case 16:
        colours = QObject::tr("32 thousand colours");
        break;
    case 24:
    case 32:
        colours = QObject::tr("16 million colours");
        break;
    default:
        colours = QObject::tr("%1 colours").arg(number(qint64(1) << bpp));
    }
    // The depth fills %1 of the longer text first, so that the last arg finds the colours' place
    // in either one.
    return (bpp == 1 ? QObject::tr("1 bit a pixel, %1") : QObject::tr("%1 bits a pixel, %2").arg(bpp))
        .arg(colours);
}

QString mode_text(const sprite_info& info)
{
    if (!info.new_format) return QObject::tr("old screen mode %1").arg(info.mode);
    // A word the add-on does not read itself says more than its type.
    const std::string word = describe_mode_word(info.mode);
    if (!word.empty())
        return QObject::tr("%1, %2 × %3 dpi (mode word 0x%4)")
            .arg(QString::fromStdString(word))
            .arg(ratio_text(info.shape.x_dpi))
            .arg(ratio_text(info.shape.y_dpi))
            .arg(info.mode, 8, 16, QChar('0'));
    return QObject::tr("new format, sprite type %1, %2 × %3 dpi (mode word 0x%4)")
        .arg(info.type)
        .arg(ratio_text(info.shape.x_dpi))
        .arg(ratio_text(info.shape.y_dpi))
        .arg(info.mode, 8, 16, QChar('0'));
}

// The caller asks only when both dpi are above 0. A factor above 1 for the height is told before
// one for the width: an old sprite of mode 12 with factors 1 and 2 reads "shown 1 × 2: mode 12
// pixels are twice as tall".
QString pixels_text(const sprite_info& info)
{
    const pixel_shape& s = info.shape;
    const QString whose = info.new_format
                              ? QObject::tr("%1 × %2 dpi").arg(ratio_text(s.x_dpi)).arg(ratio_text(s.y_dpi))
                              : QObject::tr("mode %1").arg(info.mode);
    if (s.Square()) return QObject::tr("square: shown 1 × 1");
    const QString shown = QObject::tr("shown %1 × %2").arg(s.x_factor).arg(s.y_factor);
    if (s.y_factor > 1)
        return s.y_factor == 2
                   ? QObject::tr("%1: %2 pixels are twice as tall").arg(shown, whose)
                   : QObject::tr("%1: %2 pixels are %3 times as tall").arg(shown, whose).arg(s.y_factor);
    return s.x_factor == 2
               ? QObject::tr("%1: %2 pixels are twice as wide").arg(shown, whose)
               : QObject::tr("%1: %2 pixels are %3 times as wide").arg(shown, whose).arg(s.x_factor);
}

QString mask_text(mask_kind mask)
{
    // No default case, so that a compiler can warn of a kind added to the enum and not told here.
    switch (mask) {
    case mask_kind::none:
        return QObject::tr("none");
    case mask_kind::image_depth:
        return QObject::tr("same depth as the image");
    case mask_kind::one_bit:
        return QObject::tr("one bit a pixel");
    case mask_kind::alpha:
        return QObject::tr("alpha, 8 bits a pixel");
    }
    return {};
}

QString palette_text(const sprite_info& info)
{
    // Up to 8 bits a pixel a sprite without a palette takes its colours from its mode; deeper ones
    // have none to name.
    if (info.palette.empty())
        return info.bpp > 0 && info.bpp <= 8 ? QObject::tr("none: the mode's own colours")
                                             : QObject::tr("none");
    return QObject::tr("in the file, %n entries", nullptr, int(info.palette.size()));
}

InfoPanel::InfoPanel(QWidget* parent) : QWidget(parent)
{
    fForm = new QFormLayout(this);
    fForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // In the order of Field, whose values index this array: a field added there needs its label at
    // the same place here, and Problem must stay the last, as the loops over the fields end with
    // it.
    const QString labels[] = {tr("Name"), tr("Size"),    tr("Depth"),       tr("Mode"),   tr("Pixels"),
                              tr("Mask"), tr("Palette"), tr("In the file"), tr("Refused")};
    for (int f = Name; f <= Problem; ++f) {
        auto* value = new QLabel;
        // Names come from the file: never markup.
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fValues[Field(f)] = value;
        fForm->addRow(labels[f], value);
        // The swatches get a row of their own under the palette's text, with no label.
        if (f == Palette) {
            fSwatches = new PaletteSwatches;
            fSwatches->Set({});
            fForm->addRow(QString(), fSwatches);
        }
    }
    Clear();
}

void InfoPanel::Set(Field field, const QString& text)
{
    // Each field once, and only what changed: showing or hiding a row lays
    // out the whole window again, which a sprite chosen every moment (as
    // the tiles fill) cannot afford.
    QLabel* value = fValues[field];
    if (value->text() != text) value->setText(text);
    const bool shown = !text.isEmpty();
    // isVisibleTo asks whether the field would show if the panel did; isVisible would be false for
    // every field while the panel itself is hidden.
    if (value->isVisibleTo(this) == shown) return;
    value->setVisible(shown);
    // The row's label goes with its value, else it would stand alone beside nothing.
    if (QWidget* label = fForm->labelForField(value)) label->setVisible(shown);
}

void InfoPanel::Clear()
{
    for (int f = Name; f <= Problem; ++f) Set(Field(f), {});
    fSwatches->Set({});
}

void InfoPanel::Show(const sprite_entry& entry, const sprite_info* info, const QString& refusal)
{
    // Every text starts empty, and Set hides a field whose text is empty. So a null `info` leaves
    // only the name, the place and any refusal, and nothing of the sprite told before stays.
    QString texts[Problem + 1];
    texts[Name] = QString::fromStdString(printable_name(entry.name));
    texts[Place] = tr("sprite %1, at byte %2, %3 bytes")
                       .arg(entry.index)
                       .arg(number(qint64(entry.offset)))
                       .arg(number(entry.size));
    texts[Problem] = refusal;
    if (info != nullptr) {
        if (info->width > 0)
            texts[Size] = tr("%1 × %2 pixels").arg(number(info->width)).arg(number(info->height));
        // 16 bits hold 1:5:5:5, 5:6:5 or 4:4:4:4 colours.
        word_reading word;
        // Stays 0 when the mode word is not read or its pixels are not RGB, and depth_text then
        // goes by the depth alone. For 5:6:5 the loop adds up to 16.
        uint32 colour_bits = 0;
        const bool read = read_mode_word(info->mode, &word).which == rule::none;
        if (read && word.pixels.family == pixel_family::rgb)
            for (const uint8 bits : word.pixels.channel_bits) colour_bits += bits;
        texts[Depth] = depth_text(info->bpp, colour_bits);
        texts[Mode] = mode_text(*info);
        // Without both dpi there is no shape to tell, and the row stays hidden.
        if (info->shape.x_dpi > 0 && info->shape.y_dpi > 0) texts[Pixels] = pixels_text(*info);
        texts[Mask] = mask_text(info->mask);
        // RISC OS 5's alpha flag puts the alpha in each pixel's top bits.
        if (read && word.alpha && word.pixels.top_bits > 0)
            texts[Mask] = info->mask == mask_kind::none
                              ? tr("none: the pixels carry their alpha")
                              : tr("%1, and the pixels carry their alpha").arg(texts[Mask]);
        texts[Palette] = palette_text(*info);
    }
    // Set once from the finished texts, so that a field alike in both sprites is not cleared and
    // filled again.
    for (int f = Name; f <= Problem; ++f) Set(Field(f), texts[f]);
    // No header, no colours: the swatches of the sprite before must not stay beside this one's
    // name.
    fSwatches->Set(info != nullptr ? info->palette : std::vector<rgb_triple>{});
}

QString InfoPanel::Text(Field field) const
{
    // Asked relative to the panel, so that the answer is the same while the panel itself is
    // hidden.
    const QLabel* value = fValues[field];
    return value->isVisibleTo(this) ? value->text() : QString();
}

const std::vector<rgb_triple>& InfoPanel::Swatches() const
{
    return fSwatches->Colours();
}
