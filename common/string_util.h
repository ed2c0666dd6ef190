// Small text jobs.
#pragma once

#include <string>

// Replaces every occurrence, searching again from the start after each
// replacement; `from` must not be empty (an empty one changes nothing). When
// `to` contains `from`, the search resumes behind each replacement instead,
// so it ends.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);
