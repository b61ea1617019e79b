// SPDX-License-Identifier: MIT
// The one QGuiApplication of a test program that reads images through Qt,
// made before its first test and deleted after its last, offscreen unless
// the environment says otherwise (as when another test starts this one).
#include <QGuiApplication>

#include <cerrno>

#include <gtest/gtest.h>

#include "test_support.h"

#ifdef UNDER_SANITIZER
// Qt is built without frame pointers: only full stacks reach the frame
// that the leak suppressions name.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

namespace {

class QtApplication : public ::testing::Environment {
  public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        fApp = new QGuiApplication(fArgc, fArgv);
    }
    void TearDown() override { delete fApp; }

  private:
    // Named as the test program is.
    int fArgc = 1;
    char* fArgv[2] = {program_invocation_short_name, nullptr};
    QGuiApplication* fApp = nullptr;
};

[[maybe_unused]] auto* const application = ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
