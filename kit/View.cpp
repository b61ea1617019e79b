// SPDX-License-Identifier: MIT
#include "View.h"

#include <algorithm>

#include "Window.h"
#include "private/backend.h"

// Keeps a tree of views, each placed by a frame in its parent's coordinates, and passes drawing on
// to whatever surface is currently set. A subtree joins a window through AttachTo, parents first,
// and is then told by NotifyAllAttached, children first. Changes of geometry ask the window for a
// repaint, and coordinate conversions walk up the parent links.
BView::BView(BRect frame, const char* name, uint32 resizing_mode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizing_mode), fFlags(flags), fFont(be_plain_font)
{
}

BView::~BView()
{
    for (BView* child : fChildren) {
        child->fParent = nullptr;
        delete child;
    }
    if (fParent != nullptr) fParent->RemoveChild(this);
}

void BView::MoveTo(float x, float y)
{
    fFrame.OffsetTo(x, y);
    Invalidate();
}

void BView::ResizeTo(float width, float height)
{
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    Invalidate();
}

void BView::SetFont(const BFont* font, uint32 mask)
{
    if (font != nullptr) fFont.CopyFrom(*font, mask);
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr) *font = fFont;
}

void BView::DrawString(const char* text, BPoint baseline)
{
    // Without a surface the call is dropped; during a paint, draw_tree sets one just around Draw.
    if (fSurface != nullptr && text != nullptr)
        fSurface->DrawString(text, baseline, fFont, fHighColor, fLowColor);
}

void BView::FillRect(BRect rect, rgb_color colour)
{
    if (fSurface != nullptr) fSurface->FillRect(rect, colour);
}

void BView::StrokeRect(BRect rect, rgb_color colour)
{
    if (fSurface != nullptr) fSurface->StrokeRect(rect, colour);
}

void BView::StrokeLine(BPoint from, BPoint to, rgb_color colour)
{
    if (fSurface != nullptr) fSurface->StrokeLine(from, to, colour);
}

void BView::Invalidate()
{
    if (fWindow != nullptr) fWindow->Invalidate();
}

BPoint BView::ConvertToWindow(BPoint point) const
{
    // Starts with this view's own origin: (1, 2) in a view at (10, 20) whose parent lies at (100,
    // 50) becomes (111, 72).
    for (const BView* v = this; v != nullptr; v = v->fParent) point += v->fFrame.LeftTop();
    return point;
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    point = ConvertToWindow(point);
    if (fWindow != nullptr) point += fWindow->Frame().LeftTop();
    return point;
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    int x = 0, y = 0;
    uint32 mask = 0;
    const bool known = kit::backend::query_pointer(&x, &y, &mask);
    // Stored before the location check, so a caller may pass a null location and still get the
    // buttons.
    if (buttons != nullptr) *buttons = known ? mask : 0;
    if (location == nullptr) return;
    if (!known) {
        *location = BPoint(0, 0);
        return;
    }
    // Screen to view: take away where the view lies on the screen.
    *location = BPoint(float(x), float(y)) - ConvertToScreen(BPoint(0, 0));
}

void BView::AddChild(BView* child)
{
    // A view that already has a parent is ignored; it must be removed there before it can be added
    // here.
    if (child == nullptr || child->fParent != nullptr) return;
    child->fParent = this;
    fChildren.push_back(child);
    // Outside a window the hooks wait until an ancestor is attached, which reaches this child
    // through fChildren.
    if (fWindow != nullptr) {
        child->AttachTo(fWindow);
        child->NotifyAllAttached();
    }
}

bool BView::RemoveChild(BView* child)
{
    // Finds direct children only. The removed view is not deleted here.
    auto it = std::find(fChildren.begin(), fChildren.end(), child);
    if (it == fChildren.end()) return false;
    fChildren.erase(it);
    child->fParent = nullptr;
    child->DetachFromWindow();
    return true;
}

BView* BView::ChildAt(int32 index) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && size_t(index) < fChildren.size() ? fChildren[size_t(index)] : nullptr;
}

BView* BView::ViewAt(BPoint point)
{
    // Later children are painted over earlier ones, so searching backwards finds the topmost
    // first.
    for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
        BView* child = *it;
        // HitFrame decides who takes the point, but the shift uses the real frame: (15, 25) on a
        // child at (10, 20) becomes (5, 5).
        if (child->HitFrame().Contains(point)) return child->ViewAt(point - child->fFrame.LeftTop());
    }
    return this;
}

void BView::AttachTo(BWindow* window)
{
    // Window and handler are set before the hook, so an override can use Window(); existing
    // children are attached only afterwards.
    fWindow = window;
    window->AddHandler(this);
    AttachedToWindow();
    for (BView* child : fChildren) child->AttachTo(window);
}

void BView::MakeFocus(bool focus)
{
    if (fWindow == nullptr) return;
    // Giving up the focus does nothing unless this view holds it, so another view keeps its own.
    if (focus)
        fWindow->SetFocus(this);
    else if (IsFocus())
        fWindow->SetFocus(nullptr);
}

bool BView::IsFocus() const
{
    return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void BView::DetachFromWindow()
{
    for (BView* child : fChildren) child->DetachFromWindow();
    // Must precede clearing fWindow, which IsFocus needs; otherwise the window would go on
    // pointing at a view that has left.
    if (IsFocus()) fWindow->SetFocus(nullptr);
    if (fWindow != nullptr) fWindow->RemoveHandler(this);
    fWindow = nullptr;
}

void BView::AttachedToWindow() {}

void BView::AllAttached() {}

void BView::NotifyAllAttached()
{
    // Children first: a view's AllAttached sees its whole tree attached.
    for (BView* child : fChildren) child->NotifyAllAttached();
    AllAttached();
}

void BView::Draw(BRect) {}

void BView::MouseDown(BPoint) {}

rgb_color ui_color(color_which which)
{
    switch (which) {
    case B_KEYBOARD_NAVIGATION_COLOR:
        return rgb_color{0, 0, 229, 255};
    }
    // A value without a case above gets opaque black.
    return rgb_color{0, 0, 0, 255};
}

void BView::KeyDown(uint32) {}

void BView::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}
