// Small text jobs.
#pragma once

#include <string>

// Replaces every occurrence, searching again from the start after each
// replacement; `to` must not contain `from`, and `from` must not be empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
