// File helpers of the foundation tests, over the shared scratch folders.
#pragma once

#include <string>

#include "tests/common/test_support.h"

using testsupport::ScratchDir;

bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string& bytes);
// The folder of the running test executable.
std::wstring ExeDir();
