// A search with a pattern from the settings, whose work has a bound: the
// matcher never backtracks without limit and never recurses on the stack.
// Pure text function; any thread.
#pragma once

#include <string>

struct PatternSearch {
  enum class Outcome {
    kMatched,  // `group` holds capture group 1 (empty when it took no part)
    kNoMatch,  // the pattern compiled and found nothing
    kRefused,  // the pattern is no valid expression
    kGaveUp,   // the search ran into its bound of work or memory
  };
  Outcome outcome = Outcome::kNoMatch;
  int code = 0;       // the matcher's error code for kRefused and kGaveUp
  size_t groups = 0;  // capture groups in the pattern
  std::wstring group;
};

// The first match of `pattern` anywhere in `text`, case ignored. The pattern
// is read with the escapes and anchors of the ECMAScript dialect the
// settings were written for: "$" only at the very end, "\uhhhh", an empty
// "[]" and a back reference to a group not yet set matches nothing more.
// UTF-16 throughout; a text with a stray surrogate is still searched.
PatternSearch SearchPattern(const std::wstring& text, const std::wstring& pattern);

// The bound of the search, in the matcher's own units (steps of the match,
// levels of backtracking, KiB of memory); far above what a pattern needs
// against a file name.
constexpr unsigned kPatternMatchLimit = 100000;
constexpr unsigned kPatternDepthLimit = 5000;
constexpr unsigned kPatternHeapLimitKib = 8192;
