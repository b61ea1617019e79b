// SPDX-License-Identifier: MIT
// A small window with a message and up to three buttons, waited for.
#ifndef KIT_ALERT_H
#define KIT_ALERT_H

#include <string>
#include <vector>

#include "InterfaceDefs.h"

class BAlert {
  public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    BAlert(const BAlert&) = delete;
    BAlert& operator=(const BAlert&) = delete;

    // Shows the alert, waits for a button and returns its index; the alert
    // deletes itself. Without a display the text goes to standard error
    // and the answer is 0.
    int32 Go();

    const char* Title() const { return fTitle.c_str(); }
    const char* Text() const { return fText.c_str(); }
    int32 CountButtons() const { return int32(fButtons.size()); }
    alert_type Type() const { return fType; }
    button_width ButtonWidth() const { return fWidth; }

  private:
    ~BAlert() = default;
    std::string fTitle;
    std::string fText;
    std::vector<std::string> fButtons;
    button_width fWidth;
    alert_type fType;
};

#endif
