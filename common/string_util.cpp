#include "common/string_util.h"

namespace {

template <class Text>
void ReplaceEvery(Text& text, const Text& from, const Text& to) {
  if (from.empty()) return;
  // Searching again from the start is what callers expect; a replacement
  // that holds the searched text would never end that way, so it resumes
  // behind the replacement instead.
  const bool resumeBehind = to.find(from) != Text::npos;
  for (size_t pos = text.find(from); pos != Text::npos;
       pos = text.find(from, resumeBehind ? pos + to.size() : 0)) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  ReplaceEvery(text, from, to);
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  ReplaceEvery(text, from, to);
}

std::wstring FillPlaceholders(const std::wstring& pattern, const std::vector<Placeholder>& values) {
  std::wstring text;
  for (size_t i = 0; i < pattern.size();) {
    const Placeholder* found = nullptr;
    for (const Placeholder& value : values) {
      if (!value.first.empty() && pattern.compare(i, value.first.size(), value.first) == 0) {
        found = &value;
        break;
      }
    }
    if (found) {
      text += found->second;
      i += found->first.size();
    } else {
      text += pattern[i++];
    }
  }
  return text;
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
  const wchar_t kWhiteSpace[] = L" \t\r\n";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}
