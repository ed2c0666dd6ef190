// Small text jobs.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Replaces every occurrence in one pass from the left: the search resumes
// behind each replacement, so a replacement is never searched again and the
// work grows with the length of the text. `from` must not be empty (an empty
// one changes nothing).
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// The pattern with each named placeholder (such as "{path}") replaced by its
// value, in one pass from the left: a value that holds a placeholder stays
// as it is. Language texts use these rather than printf conversions, so a
// translator's "%" never reaches a format.
using Placeholder = std::pair<std::wstring, std::wstring>;
std::wstring FillPlaceholders(const std::wstring& pattern, const std::vector<Placeholder>& values);

// The text without blanks, tabs and line breaks at either end; white space
// inside it is kept as it is.
std::wstring TrimWhiteSpace(const std::wstring& text);
