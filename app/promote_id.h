// The promote id: which promotion an installation comes from, read from the
// name of the program that started the downloader. Pure text functions.
#pragma once

#include <string>

class Logger;

// The name before its last "." (a name without "." stays whole).
std::wstring CutAtLastDot(const std::wstring& name);

// The longest UARegExp taken.
constexpr size_t kMaxPromotePatternLength = 256;

// Searches `processName` for `pattern` (ECMAScript, case-insensitive, first
// match anywhere; see SearchPattern); the id is the text of capture group 1.
// Empty when the name is empty, nothing matches, the pattern has no group,
// or the pattern is no valid expression, is longer than
// kMaxPromotePatternLength or runs past the search's bound of work (all
// three logged as an invalid pattern).
std::wstring MatchPromoteId(const std::wstring& processName, const std::wstring& pattern, Logger& logger);

// The whole attribution step: cuts the parent's name, logs it and matches it.
std::wstring PromoteIdFromParentName(const std::wstring& parentName, const std::wstring& pattern,
                                     Logger& logger);

// An id that may become a file name of its own: 1 to kMaxPromoteIdLength
// characters, none a separator, colon, wildcard, quotation mark, angle
// bracket, bar or control character, no "." alone and no "..", and no
// reserved device name (CON, NUL, COM1, ...). Dots, blanks, '+' and letters
// of any script are fine.
constexpr size_t kMaxPromoteIdLength = 64;
bool IsPlainPromoteId(const std::wstring& id);

// The IntlGameID the short-link lookup may carry in its URL: empty, or a
// plain name by the rule of IsPlainPromoteId (it also names the promote-id
// folder). Another is logged and refused.
bool IsUsableIntlGameId(const std::wstring& id, Logger& logger);
