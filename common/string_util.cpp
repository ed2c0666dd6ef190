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
