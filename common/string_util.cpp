/*
 * Text helpers with no state between calls. ReplaceAll serves narrow and wide strings through one
 * template that builds the result in a single pass. FillPlaceholders scans the pattern once from
 * the left, trying the placeholder names at each position. TrimWhiteSpace cuts blanks, tabs and
 * line breaks from both ends.
 */
#include "common/string_util.h"

namespace {

template <class Text>
void ReplaceEvery(Text& text, const Text& from, const Text& to) {
  if (from.empty()) return;
  size_t pos = text.find(from);
  if (pos == Text::npos) return;
  // Built into a second string: replacing in place would move the rest of
  // the text once per replacement.
  Text out;
  out.reserve(text.size());
  size_t copied = 0;
  // `copied` marks the first unit not yet moved to `out`, and each search starts there, behind the
  // last match. For example, text "aaa" with `from` "aa" and `to` "b": a match at 0 sets copied to
  // 2, the search from 2 fails, and the result is "ba".
  for (; pos != Text::npos; pos = text.find(from, copied)) {
    out.append(text, copied, pos - copied);
    out += to;
    copied = pos + from.size();
  }
  out.append(text, copied, Text::npos);
  text.swap(out);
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
    // The first entry in list order that matches at `i` wins. So when one name is a prefix of
    // another, the order of `values` decides. Empty names are skipped: they would match at every
    // position without moving `i` forward.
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
  // find_last_not_of cannot return npos here, since `first` already found a character that is not
  // white space.
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}
