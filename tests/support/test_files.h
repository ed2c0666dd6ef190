// File helpers of the tests, over the shared scratch folders.
#pragma once

#include <string>

#include "tests/support/test_support.h"

using testsupport::ScratchDir;

bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string& bytes);
// The folder of the running test executable.
std::wstring ExeDir();
