#include "common/string_util.h"

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // Searching again from the start is what callers expect; a replacement
  // that holds the searched text would never end that way, so it resumes
  // behind the replacement instead.
  const bool resumeBehind = to.find(from) != std::string::npos;
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, resumeBehind ? pos + to.size() : 0)) {
    text.replace(pos, from.size(), to);
  }
}
