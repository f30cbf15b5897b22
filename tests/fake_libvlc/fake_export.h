// How the fake libraries export their entry points: a DLL names them, a shared
// object shows them.
#pragma once

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
