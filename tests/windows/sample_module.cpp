// A module for the loading tests: one entry point, looked up by its plain name.
extern "C" __declspec(dllexport) int ondolin_sample_answer() { return 42; }
