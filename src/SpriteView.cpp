#include <TranslatorAddOn.h>

// The settings view is not built yet.
status_t MakeConfig(BMessage*, BView**, BRect*) { return B_ERROR; }
