// File helpers of the tests, over the shared scratch folders.
#pragma once

#include <string>

#include "tests/support/test_support.h"

using testsupport::ScratchDir;

bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string& bytes);
// A file of `size` zero bytes that takes no room where the disk allows
// (sparse): for files larger than a reader should ever take.
bool WriteSparseFile(const std::wstring& path, unsigned long long size);
// The folder of the running test executable.
std::wstring ExeDir();
