#pragma once

#include <cstdint>

// The four parts of a module's file version from its version resource.
// False, outputs untouched, when the file has none or any step fails.
bool GetModuleFileVersion(const wchar_t* path, uint16_t* major, uint16_t* minor, uint16_t* build,
                          uint16_t* revision);
