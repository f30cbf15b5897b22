// A stand-in for libvlccore: libvlc's companion module, which the program loads
// first and never calls.
#include "fake_export.h"

FAKE_EXPORT int fake_libvlccore_loaded() { return 1; }
