// SPDX-License-Identifier: MIT
// A rectangle of a window that draws itself and receives mouse clicks.
#ifndef KIT_VIEW_H
#define KIT_VIEW_H

#include <vector>

#include "DrawingSurface.h"
#include "Font.h"
#include "GraphicsDefs.h"
#include "Handler.h"
#include "InterfaceDefs.h"
#include "Rect.h"

class BWindow;

class BView : public BHandler {
  public:
    BView(BRect frame, const char* name, uint32 resizing_mode, uint32 flags);
    // Deletes the view's children.
    ~BView() override;

    BRect Frame() const { return fFrame; }
    BRect Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }
    uint32 ResizingMode() const { return fResizingMode; }
    uint32 Flags() const { return fFlags; }
    void MoveTo(float x, float y);
    void ResizeTo(float width, float height);

    void SetViewColor(rgb_color colour) { fViewColor = colour; }
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(rgb_color{r, g, b, a}); }
    rgb_color ViewColor() const { return fViewColor; }
    void SetLowColor(rgb_color colour) { fLowColor = colour; }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(rgb_color{r, g, b, a}); }
    rgb_color LowColor() const { return fLowColor; }
    void SetHighColor(rgb_color colour) { fHighColor = colour; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(rgb_color{r, g, b, a}); }
    rgb_color HighColor() const { return fHighColor; }

    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    float StringWidth(const char* text) const { return fFont.StringWidth(text); }

    // Drawing, in the view's coordinates, with its colours and font.
    void DrawString(const char* text, BPoint baseline);
    void FillRect(BRect rect, rgb_color colour);
    void StrokeRect(BRect rect, rgb_color colour);
    void StrokeLine(BPoint from, BPoint to, rgb_color colour);
    void Invalidate();

    // The mouse in the view's coordinates. Without a display: (0, 0), no
    // buttons.
    void GetMouse(BPoint* location, uint32* buttons, bool check_message_queue = true);
    BPoint ConvertToScreen(BPoint point) const;
    BPoint ConvertToWindow(BPoint point) const;

    void AddChild(BView* child);
    bool RemoveChild(BView* child);
    BView* ChildAt(int32 index) const;
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* Parent() const { return fParent; }
    BWindow* Window() const { return fWindow; }
    // The deepest view under a point of this view.
    BView* ViewAt(BPoint point);
    // Where the view takes clicks, in its parent's coordinates: its frame,
    // or more where it draws beyond it.
    virtual BRect HitFrame() const { return fFrame; }

    // Gives the view the keyboard, or takes it away; only in a window.
    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const;

    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void Draw(BRect update_rect);
    virtual void MouseDown(BPoint where);
    virtual void KeyDown(uint32 key);
    void MessageReceived(BMessage* message) override;

    // Where drawing goes; the window sets it, tests may set a recording.
    void SetDrawingSurface(drawing_surface* surface) { fSurface = surface; }
    drawing_surface* DrawingSurface() const { return fSurface; }

  private:
    friend class BWindow;
    void AttachTo(BWindow* window);
    void DetachFromWindow();
    void NotifyAllAttached();

    BRect fFrame;
    uint32 fResizingMode;
    uint32 fFlags;
    rgb_color fViewColor = {216, 216, 216, 255};
    rgb_color fLowColor = {216, 216, 216, 255};
    rgb_color fHighColor = {0, 0, 0, 255};
    BFont fFont;
    BView* fParent = nullptr;
    BWindow* fWindow = nullptr;
    std::vector<BView*> fChildren;
    drawing_surface* fSurface = nullptr;
};

#endif
