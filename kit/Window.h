// SPDX-License-Identifier: MIT
// A window on the screen holding views. It is a looper whose messages the
// application's loop delivers; it deletes itself when it quits.
#ifndef KIT_WINDOW_H
#define KIT_WINDOW_H

#include <string>

#include "InterfaceDefs.h"
#include "Looper.h"
#include "Rect.h"

class BView;
class drawing_surface;

class BWindow : public BLooper {
  public:
    // `frame` is the content area in screen coordinates.
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    // Deletes the window's views and takes it off the screen.
    ~BWindow() override;

    // Puts the window on the display; needs one.
    void Show();
    void Hide();
    bool IsHidden() const { return fHidden; }

    void MoveTo(float x, float y);
    void MoveTo(BPoint point) { MoveTo(point.x, point.y); }
    void ResizeTo(float width, float height);
    BRect Frame() const { return fFrame; }
    BRect Bounds() const { return BRect(0, 0, fFrame.Width(), fFrame.Height()); }

    const char* Title() const { return fTitle.c_str(); }
    window_type Type() const { return fType; }
    uint32 Flags() const { return fFlags; }
    uint32 Workspaces() const { return fWorkspace; }

    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    BView* ChildAt(int32 index) const;
    int32 CountChildren() const;

    // The view that takes the keyboard; nullptr when none does.
    BView* CurrentFocus() const;

    // Redraws the views when the window is on the display.
    void Invalidate();
    // Draws every view on `surface`, in window coordinates.
    void DrawViews(drawing_surface* surface);

    void Quit() override;

  private:
    struct native;
    friend struct native;
    friend class BView;
    void SetFocus(BView* view);
    void KeyPressed(uint32 key, bool shift);

    BRect fFrame;
    std::string fTitle;
    window_type fType;
    uint32 fFlags;
    uint32 fWorkspace;
    BView* fTop;
    native* fNative = nullptr;
    BView* fFocus = nullptr;
    bool fHidden = true;
};

#endif
