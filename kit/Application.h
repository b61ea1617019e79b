// SPDX-License-Identifier: MIT
// The application: the one loop that delivers every looper's messages and
// the display's events, until it quits.
#ifndef KIT_APPLICATION_H
#define KIT_APPLICATION_H

#include <string>

#include "Looper.h"
#include "Messenger.h"

class BApplication : public BLooper {
  public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    // Runs the loop on the calling thread until the application quits.
    // Needs the display: without one, says so and ends the program.
    int32 Run();
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    const char* Signature() const { return fSignature.c_str(); }
    bool IsRunning() const { return fRunning; }

  private:
    std::string fSignature;
    bool fRunning = false;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
