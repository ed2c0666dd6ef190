// A library that loads but lacks the engine's exports.
extern "C" __declspec(dllexport) int __stdcall not_an_engine(void*) { return 0; }
