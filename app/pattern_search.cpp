// A bounded pattern search over UTF-16 text with PCRE2's 16-bit library,
// without its JIT: PCRE2 counts its steps and keeps its backtracking on the
// heap, so a limit ends any pattern instead of a runaway search or a stack
// overflow.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "app/pattern_search.h"

#include <pcre2.h>

#include "common/scoped_owner.h"

static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "wide text is UTF-16");

namespace {

struct CodeTraits : NullIsInvalid<pcre2_code*> {
  static void Free(pcre2_code* code) { pcre2_code_free(code); }
};
struct CompileContextTraits : NullIsInvalid<pcre2_compile_context*> {
  static void Free(pcre2_compile_context* context) { pcre2_compile_context_free(context); }
};
struct MatchContextTraits : NullIsInvalid<pcre2_match_context*> {
  static void Free(pcre2_match_context* context) { pcre2_match_context_free(context); }
};
struct MatchDataTraits : NullIsInvalid<pcre2_match_data*> {
  static void Free(pcre2_match_data* data) { pcre2_match_data_free(data); }
};

PCRE2_SPTR AsUnits(const std::wstring& text) { return reinterpret_cast<PCRE2_SPTR>(text.c_str()); }

// The options that read a pattern as the ECMAScript dialect does, as far as
// a file name can tell them apart.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS |
                                     PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                     PCRE2_MATCH_UNSET_BACKREF;

PatternSearch Failed(PatternSearch::Outcome outcome, int code) {
  PatternSearch result;
  result.outcome = outcome;
  result.code = code;
  return result;
}

}  // namespace

PatternSearch SearchPattern(const std::wstring& text, const std::wstring& pattern) {
  ScopedOwner<CompileContextTraits> compileContext(pcre2_compile_context_create(nullptr));
  ScopedOwner<MatchContextTraits> matchContext(pcre2_match_context_create(nullptr));
  if (!compileContext.is_valid() || !matchContext.is_valid()) {
    return Failed(PatternSearch::Outcome::kGaveUp, PCRE2_ERROR_NOMEMORY);
  }
  // Line breaks as ECMAScript knows them ("." takes neither CR nor LF).
  pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANYCRLF);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  ScopedOwner<CodeTraits> code(pcre2_compile(AsUnits(pattern), pattern.size(), kCompileOptions, &error,
                                             &errorOffset, compileContext.get()));
  if (!code.is_valid()) return Failed(PatternSearch::Outcome::kRefused, error);

  PatternSearch result;
  uint32_t groups = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
  result.groups = groups;
  ScopedOwner<MatchDataTraits> matchData(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!matchData.is_valid()) return Failed(PatternSearch::Outcome::kGaveUp, PCRE2_ERROR_NOMEMORY);
  pcre2_set_match_limit(matchContext.get(), kPatternMatchLimit);
  pcre2_set_depth_limit(matchContext.get(), kPatternDepthLimit);
  pcre2_set_heap_limit(matchContext.get(), kPatternHeapLimitKib);
  const int matched =
      pcre2_match(code.get(), AsUnits(text), text.size(), 0, 0, matchData.get(), matchContext.get());
  if (matched == PCRE2_ERROR_NOMATCH) return result;
  if (matched < 0) return Failed(PatternSearch::Outcome::kGaveUp, matched);
  result.outcome = PatternSearch::Outcome::kMatched;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(matchData.get());
  if (groups >= 1 && matched >= 2 && offsets[2] != PCRE2_UNSET && offsets[3] >= offsets[2]) {
    result.group = text.substr(offsets[2], offsets[3] - offsets[2]);
  }
  return result;
}
