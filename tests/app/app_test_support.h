// Helpers shared by the stage tests: settings files and golden files.
#pragma once

#include <string>

#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

// Writes <Quillrun>inner</Quillrun> as a plain settings file in the folder
// and returns its path.
std::wstring WriteSettings(const testsupport::ScratchDir& dir, const std::string& inner,
                           const wchar_t* name = L"Quillrun.xml");

// The bytes of a golden file under "golden/<group>/" beside the test.
std::string GoldenText(const std::string& group, const std::string& name);
