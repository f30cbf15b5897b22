// A stand-in for libvlccore: libvlc's companion module, which the program loads
// first and never calls.
extern "C" __attribute__((visibility("default"))) int fake_libvlccore_loaded() { return 1; }
